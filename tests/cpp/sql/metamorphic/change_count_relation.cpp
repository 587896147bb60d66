// Change counts: after each INSERT, UPDATE or DELETE, changes() is the number of rows of its target that
// the statement inserted, updated or deleted, worked out here apart from the engine's count: the rows
// of an INSERT's source (every one goes in, unless OR IGNORE skips some: then the table's growth), the
// rows an UPDATE's WHERE selects, the rows a DELETE removes. total_changes() grows by as much. The
// sources read the target itself (a copy), through DISTINCT, UNION, EXCEPT and ORDER BY with LIMIT,
// whose temporary rows are no change. Statements that are no INSERT, UPDATE or DELETE (BEGIN, COMMIT,
// ROLLBACK, savepoints, CREATE INDEX, ANALYZE) leave both counts alone; the writes run inside
// transactions and savepoints as well as outside them.
#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

std::string literal_row(Rng& rng, const TableSpec& t) {
  std::string row = "(";
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    // A rowid alias takes integers only.
    const std::string v = i == 0 && t.rowid_alias ? std::to_string(rng.between(-3, 12)) : random_literal(rng);
    row += (i ? ", " : "") + v;
  }
  return row + ")";
}

// The rows an INSERT writes: values, or rows of the target itself read several ways.
std::string random_source(Rng& rng, const TableSpec& t, ExprGen& gen) {
  std::vector<std::string> scope;
  for (const ColumnSpec& c : t.columns) scope.push_back("x." + c.name);
  const std::string all = "SELECT * FROM " + t.name + " AS x";
  switch (rng.below(7)) {
    case 0:
    case 1: {
      std::string values = "VALUES " + literal_row(rng, t);
      for (int n = rng.between(0, 2); n > 0; --n) values += ", " + literal_row(rng, t);
      return values;
    }
    case 2: return all + " WHERE " + gen.predicate(scope, 1).sql();
    case 3: return "SELECT DISTINCT * FROM " + t.name;
    case 4: return all + " UNION SELECT * FROM (VALUES " + literal_row(rng, t) + ")";
    case 5: return all + " EXCEPT SELECT * FROM " + t.name + " AS x WHERE " + gen.predicate(scope, 1).sql();
    default: return all + " ORDER BY 1 LIMIT " + std::to_string(rng.between(0, 3));
  }
}

std::string random_counted_write(Rng& rng, const SchemaSpec& schema) {
  const TableSpec& t = rng.pick(schema.tables);
  ExprGen gen(rng, schema);
  // The WHERE of an UPDATE reads the row only, so that the rows it selects can be counted beforehand.
  gen.set_subqueries(false);
  std::vector<std::string> scope;
  for (const ColumnSpec& c : t.columns) scope.push_back(t.name + "." + c.name);
  switch (rng.below(9)) {
    case 0:
    case 1:
    case 2:
    case 3: {
      std::string cols;
      for (std::size_t i = 0; i < t.columns.size(); ++i) cols += (i ? ", " : "") + t.columns[i].name;
      const std::string conflict = rng.pick(std::vector<std::string>{"", " OR IGNORE", " OR REPLACE"});
      return "INSERT" + conflict + " INTO " + t.name + "(" + cols + ") " + random_source(rng, t, gen);
    }
    case 4:
    case 5:
      return "UPDATE " + t.name + " SET " + rng.pick(t.columns).name + " = " + gen.value(scope, 1).sql() + " WHERE " +
             gen.predicate(scope, 2).sql();
    case 6: return "DELETE FROM " + t.name + " WHERE " + gen.predicate(scope, 2).sql();
    case 7: return "CREATE INDEX IF NOT EXISTS cc" + std::to_string(rng.below(100)) + " ON " + t.name + "(" +
                   rng.pick(t.columns).name + ")";
    default: return "ANALYZE";
  }
}

QueryCase generate(Rng& rng, const SchemaSpec& schema) {
  QueryCase c;
  const bool transaction = rng.chance(1, 2);
  if (transaction) c.writes.push_back("BEGIN");
  bool savepoint = false;
  for (int n = rng.between(2, 8); n > 0; --n) {
    if (!savepoint && rng.chance(1, 6)) {
      c.writes.push_back("SAVEPOINT s");
      savepoint = true;
    } else if (savepoint && rng.chance(1, 4)) {
      c.writes.push_back(rng.chance(1, 2) ? "RELEASE s" : "ROLLBACK TO s");
      savepoint = c.writes.back() != "RELEASE s";
    }
    c.writes.push_back(random_counted_write(rng, schema));
  }
  if (transaction) c.writes.push_back(rng.chance(2, 3) ? "COMMIT" : "ROLLBACK");
  return c;
}

// What a write counts, read from its text (the generator's forms above).
struct CountRule {
  enum class Kind { Source, Growth, Selected, Removed, Nothing };
  Kind kind = Kind::Nothing;
  std::string table;
  std::string text;  // the INSERT's source, or the UPDATE's WHERE
};

CountRule count_rule(const std::string& sql) {
  auto between = [&](const std::string& from, const std::string& to) {
    const std::size_t a = sql.find(from) + from.size();
    return sql.substr(a, sql.find(to, a) - a);
  };
  if (sql.rfind("INSERT", 0) == 0) {
    const std::size_t list = sql.find('(');
    const std::string source = sql.substr(sql.find(") ", list) + 2);
    const bool ignore = sql.rfind("INSERT OR IGNORE", 0) == 0;
    return {ignore ? CountRule::Kind::Growth : CountRule::Kind::Source, between("INTO ", "("), source};
  }
  if (sql.rfind("UPDATE ", 0) == 0) {
    return {CountRule::Kind::Selected, between("UPDATE ", " SET"), sql.substr(sql.find(" WHERE ") + 7)};
  }
  if (sql.rfind("DELETE FROM ", 0) == 0) return {CountRule::Kind::Removed, between("DELETE FROM ", " WHERE"), ""};
  return {};
}

std::optional<std::int64_t> integer_of(FuzzDb& db, const std::string& sql, std::size_t column = 0) {
  Outcome o = db.run(sql);
  if (!o.ok || o.rows.size() != 1 || !o.rows[0].at(column).is_integer()) return std::nullopt;
  return o.rows[0][column].as_integer();
}

Verdict check(FuzzDb& /*unused*/, const QueryCase& c) {
  FuzzDb db;
  if (std::string f = db.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  const std::string counts = "SELECT changes(), total_changes()";
  QueryCase done = c;
  done.writes.clear();
  for (const std::string& w : c.writes) {
    done.writes.push_back(w);
    const CountRule rule = count_rule(w);
    const std::optional<std::int64_t> last = integer_of(db, counts, 0);
    const std::optional<std::int64_t> total = integer_of(db, counts, 1);
    std::optional<std::int64_t> rows_before;
    std::optional<std::int64_t> expected;
    if (!rule.table.empty()) rows_before = integer_of(db, "SELECT count(*) FROM " + rule.table);
    if (rule.kind == CountRule::Kind::Source) expected = integer_of(db, "SELECT count(*) FROM (" + rule.text + ")");
    if (rule.kind == CountRule::Kind::Selected) {
      expected = integer_of(db, "SELECT count(*) FROM " + rule.table + " WHERE " + rule.text);
    }
    Outcome o = db.run(w);
    if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(done, {}));
    if (!o.ok || !last || !total) continue;
    std::optional<std::int64_t> rows_after;
    if (!rule.table.empty()) rows_after = integer_of(db, "SELECT count(*) FROM " + rule.table);
    switch (rule.kind) {
      case CountRule::Kind::Growth:
        if (rows_before && rows_after) expected = *rows_after - *rows_before;
        break;
      case CountRule::Kind::Removed:
        if (rows_before && rows_after) expected = *rows_before - *rows_after;
        break;
      case CountRule::Kind::Nothing: expected = last; break;
      default: break;
    }
    if (!expected) continue;
    const std::int64_t added = rule.kind == CountRule::Kind::Nothing ? 0 : *expected;
    const std::optional<std::int64_t> now = integer_of(db, counts, 0);
    const std::optional<std::int64_t> now_total = integer_of(db, counts, 1);
    if (now != expected || now_total != *total + added) {
      return relation_failure(done, {counts},
                              "after the last write changes(), total_changes() are " +
                                  (now ? std::to_string(*now) : "?") + ", " +
                                  (now_total ? std::to_string(*now_total) : "?") + "; expected " +
                                  std::to_string(*expected) + ", " + std::to_string(*total + added),
                              "");
    }
  }
  return Verdict::pass();
}

}  // namespace

const Relation& change_counts_relation() {
  static const Relation r{"change_counts", generate, check, true};
  return r;
}

}  // namespace quorl::metamorphic
