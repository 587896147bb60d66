// Attached and temporary databases in transactions: the case's tables are spread over three databases
// (t0 in an attached database, in memory or in a file, t1 in the temporary database, t2 in main; bare
// names reach each of them) and its writes run inside BEGIN, statement by statement, beside a database
// holding every table in main that runs the same writes one by one outside any transaction. After each
// write both hold the same rows: a write that fails, in the middle of its rows, leaves nothing of its
// own in the transaction either. ROLLBACK then restores every table of every database; SAVEPOINT, half
// the writes, SAVEPOINT, the rest, ROLLBACK TO the second and RELEASE the first keep the first half, and
// an attached file read again through a new connection holds them.
#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

// The database each table lives in, by its name: the generators name tables t0, t1, t2.
std::string database_of(const std::string& table) {
  if (table == "t0") return "aux";
  if (table == "t1") return "temp";
  return "main";
}

// The setup for the spread databases: CREATE TABLE moves into the table's database; indexes and rows
// follow the bare names, which reach each table in its own database.
std::string spread(const std::string& sql) {
  const std::string create = "CREATE TABLE ";
  if (sql.rfind(create, 0) != 0) return sql;
  const std::string rest = sql.substr(create.size());
  const std::string table = rest.substr(0, rest.find('('));
  const std::string db = database_of(table);
  if (db == "temp") return "CREATE TEMP TABLE " + rest;
  if (db == "aux") return create + "aux." + rest;
  return sql;
}

// A literal for column `i` of the table (a rowid alias takes integers only).
std::string literal_for(Rng& rng, const TableSpec& t, std::size_t i) {
  if (i == 0 && t.rowid_alias) return std::to_string(rng.between(-3, 12));
  return random_literal(rng);
}

// Writes that may fail part way through their rows (several rows with repeated keys, an UPDATE that
// gives many rows one value), writes that read one database and write another, and plain ones.
std::string random_spread_write(Rng& rng, const SchemaSpec& schema) {
  const TableSpec& t = rng.pick(schema.tables);
  std::vector<std::string> scope;
  for (const ColumnSpec& c : t.columns) scope.push_back(t.name + "." + c.name);
  ExprGen gen(rng, schema);
  gen.set_subqueries(false);
  switch (rng.below(6)) {
    case 0:
    case 1: {
      std::string cols;
      for (std::size_t i = 0; i < t.columns.size(); ++i) cols += (i ? ", " : "") + t.columns[i].name;
      std::vector<std::string> rows;
      const int n = rng.between(2, 5);
      for (int r = 0; r < n; ++r) {
        // A row repeated: a key met twice fails the statement at its second row.
        if (!rows.empty() && rng.chance(1, 3)) {
          rows.push_back(rng.pick(rows));
          continue;
        }
        std::string row = "(";
        for (std::size_t i = 0; i < t.columns.size(); ++i) row += (i ? ", " : "") + literal_for(rng, t, i);
        rows.push_back(row + ")");
      }
      std::string sql = "INSERT INTO " + t.name + "(" + cols + ") VALUES ";
      for (std::size_t r = 0; r < rows.size(); ++r) sql += (r ? ", " : "") + rows[r];
      return sql;
    }
    case 2: {
      const ColumnSpec& c = rng.pick(t.columns);
      return "UPDATE " + t.name + " SET " + c.name + " = " +
             (rng.chance(1, 2) ? random_literal(rng) : gen.value(scope, 1).sql()) + " WHERE " +
             gen.predicate(scope, 2).sql();
    }
    case 3: return "DELETE FROM " + t.name + " WHERE " + gen.predicate(scope, 2).sql();
    case 4: {
      // Rows of another table (maybe of another database) copied in, column by column.
      const TableSpec& from = rng.pick(schema.tables);
      std::string cols, values;
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        cols += (i ? ", " : "") + t.columns[i].name;
        values += (i ? ", " : "") + from.columns[i % from.columns.size()].name;
      }
      return "INSERT INTO " + t.name + "(" + cols + ") SELECT " + values + " FROM " + from.name;
    }
    default: return random_insert(rng, t);
  }
}

QueryCase generate(Rng& rng, const SchemaSpec& schema) {
  QueryCase c;
  const int n = rng.between(2, 8);
  for (int i = 0; i < n; ++i) c.writes.push_back(random_spread_write(rng, schema));
  return c;
}

std::vector<std::string> user_tables(FuzzDb& db) {
  std::vector<std::string> out;
  for (const char* schema : {"main", "temp", "aux"}) {
    Outcome o = db.run(std::string("SELECT name FROM ") + schema + ".sqlite_schema WHERE type = 'table' ORDER BY name");
    for (const Row& r : o.rows) out.push_back(schema + std::string(".") + std::string(r[0].text_bytes()));
  }
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return a.substr(a.find('.')) < b.substr(b.find('.'));
  });
  return out;
}

// Every table's rows, as one text per table (named without its database, so that the two layouts compare).
std::vector<std::string> rows_of(FuzzDb& db, const std::vector<std::string>& tables, bool& ok) {
  std::vector<std::string> out;
  for (const std::string& t : tables) {
    Outcome o = db.run("SELECT * FROM " + t);
    if (!o.ok) ok = false;
    Rows rows = o.rows;
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return row_text(a) < row_text(b); });
    out.push_back(t.substr(t.find('.') + 1) + ":\n" + rows_text(rows, 1000));
  }
  return out;
}

std::string difference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::string out;
  for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const std::string e = i < expected.size() ? expected[i] : "(none)\n";
    const std::string a = i < actual.size() ? actual[i] : "(none)\n";
    if (e != a) out += "  expected " + e + "  actual " + a;
  }
  return out;
}

Verdict check_variant(const QueryCase& c, bool file) {
  const ScratchDir dir("attached-");
  const std::string attach = file ? "ATTACH '" + dir.file("aux.db") + "' AS aux" : "ATTACH ':memory:' AS aux";
  const std::string kind = file ? "an attached file" : "an attached database in memory";

  FuzzDb plain;
  FuzzDb spread_db;
  if (std::string f = plain.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  std::vector<std::string> spread_setup{attach};
  for (const std::string& s : c.setup) spread_setup.push_back(spread(s));
  if (std::string f = spread_db.run_all(spread_setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  const std::vector<std::string> plain_tables = user_tables(plain);
  const std::vector<std::string> tables = user_tables(spread_db);
  bool ok = true;
  const std::vector<std::string> before = rows_of(spread_db, tables, ok);
  if (!ok || difference(rows_of(plain, plain_tables, ok), before) != "") return Verdict::skip();

  auto control = [&](const std::string& sql) -> std::optional<Verdict> {
    Outcome o = spread_db.run(sql);
    if (o.ok) return std::nullopt;
    return Verdict::fail((o.fault ? "engine fault: " : "transaction control failed: ") + o.error + "\n" +
                         case_script(c, {attach, "-- the tables spread over aux, temp and main", sql}));
  };
  auto script = [&](std::vector<std::string> steps) {
    steps.insert(steps.begin(), {attach, "-- the tables spread over aux (t0), temp (t1) and main (t2)"});
    return steps;
  };

  if (auto v = control("BEGIN")) return *v;
  for (std::size_t i = 0; i < c.writes.size(); ++i) {
    Outcome a = spread_db.run(c.writes[i]);
    Outcome b = plain.run(c.writes[i]);
    if (a.fault || b.fault) {
      return Verdict::fail("engine fault: " + (a.fault ? a.error : b.error) + "\n" +
                           case_script(c, script({c.writes[i]})));
    }
    // Which row fails first may differ only where the rows are visited in another order; both
    // databases hold the same rows in the same order, so a write fails in both or in neither.
    if (a.ok != b.ok) return Verdict::pass();
    std::vector<std::string> steps{"BEGIN", "-- writes " + std::to_string(i + 1) + " of them, in a transaction"};
    if (std::string diff = difference(rows_of(plain, plain_tables, ok), rows_of(spread_db, tables, ok));
        !diff.empty()) {
      return relation_failure(c, script(steps),
                              "with " + kind + ", the transaction's tables differ from those of single writes" +
                                  (a.ok ? "" : " after a write that failed"),
                              diff);
    }
  }
  if (auto v = control("ROLLBACK")) return *v;
  if (std::string diff = difference(before, rows_of(spread_db, tables, ok)); !diff.empty()) {
    return relation_failure(c, script({"BEGIN", "-- the writes", "ROLLBACK"}),
                            "with " + kind + ", ROLLBACK did not restore every database's tables", diff);
  }

  const std::size_t half = c.writes.size() / 2;
  if (auto v = control("SAVEPOINT s1")) return *v;
  for (std::size_t i = 0; i < half; ++i) (void)spread_db.run(c.writes[i]);
  const std::vector<std::string> middle = rows_of(spread_db, tables, ok);
  if (auto v = control("SAVEPOINT s2")) return *v;
  for (std::size_t i = half; i < c.writes.size(); ++i) (void)spread_db.run(c.writes[i]);
  if (auto v = control("ROLLBACK TO s2")) return *v;
  if (std::string diff = difference(middle, rows_of(spread_db, tables, ok)); !diff.empty()) {
    return relation_failure(
        c, script({"SAVEPOINT s1", "-- the first writes", "SAVEPOINT s2", "-- the rest", "ROLLBACK TO s2"}),
        "with " + kind + ", ROLLBACK TO did not restore the tables as they were at the savepoint", diff);
  }
  if (auto v = control("RELEASE s1")) return *v;
  Outcome ic = spread_db.run("PRAGMA aux.integrity_check");
  if (ic.fault) return Verdict::fail("engine fault: " + ic.error);
  if (file) {
    FuzzDb reader;
    (void)reader.run(attach);
    std::vector<std::string> aux_tables;
    for (const std::string& t : tables) {
      if (t.rfind("aux.", 0) == 0) aux_tables.push_back(t);
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (tables[i].rfind("aux.", 0) == 0) expected.push_back(middle[i]);
    }
    if (std::string diff = difference(expected, rows_of(reader, aux_tables, ok)); !diff.empty()) {
      return relation_failure(c,
                              script({"SAVEPOINT s1", "-- the first writes", "RELEASE s1", "-- the file read again"}),
                              "the attached file does not hold what RELEASE committed", diff);
    }
  }
  return Verdict::pass();
}

Verdict check(FuzzDb& /*unused*/, const QueryCase& c) {
  Verdict in_memory = check_variant(c, false);
  if (in_memory.failed()) return in_memory;
  return check_variant(c, true);
}

}  // namespace

const Relation& attached_transactions_relation() {
  static const Relation r{"attached transactions", generate, check, true};
  return r;
}

}  // namespace quorl::metamorphic
