// Writes: random INSERT, UPDATE and DELETE statements run on two databases, one with every index of the
// schema and one with only the UNIQUE ones (which change what a write does). After each write both hold
// the same rows and report the same number of changes, the indexed one passes PRAGMA integrity_check,
// and each of its indexes finds, for the keys the table holds, the rows a read without the index finds.
// Transactions: writes rolled back, or rolled back to a savepoint, leave the tables as they were.

#include <algorithm>
#include <filesystem>
#include <optional>

#include "expr_gen.hpp"
#include "hunt_options.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

// Index definitions, kept on the side of the case: the check reads back which columns each one covers.
struct IndexedColumns {
  std::string table;
  std::string index;
  std::vector<std::string> columns;
  bool rowid_table;
};

// Values of a bulk write, from the row numbers x and y: small numbers, reals, short texts, and texts and
// blobs long enough to spill onto overflow pages.
const std::vector<std::string> kBulkValues = {
    "x.column1 * 20 + y.column1", "(x.column1 * 7919 + y.column1 * 31) % 97", "(x.column1 - y.column1) * 1.5",
    "printf('%05d', x.column1 * 13 + y.column1)", "replace(hex(zeroblob((x.column1 + y.column1) % 6 * 120)), '0', 'v')",
    "zeroblob(y.column1 % 4 * 700)", "NULL", "CASE WHEN y.column1 % 2 THEN 'a' ELSE 'A' END"};

// A source of `n` x `m` rows numbered by x.column1 and y.column1 (in this order on every database).
std::string numbered_rows(int n, int m) {
  auto list = [](int k) {
    std::string out = "(VALUES ";
    for (int i = 0; i < k; ++i) out += (i ? ", (" : "(") + std::to_string(i) + ")";
    return out + ")";
  };
  return " FROM " + list(n) + " AS x, " + list(m) + " AS y";
}

// Many rows at once, or rows made long: enough to split, merge and overflow B-tree pages.
std::string random_bulk_write(Rng& rng, const TableSpec& t, const std::vector<std::string>& scope, ExprGen& gen) {
  if (rng.chance(1, 3)) {
    const ColumnSpec& c = rng.pick(t.columns);
    return "UPDATE " + t.name + " SET " + c.name + " = " + c.name + " || replace(hex(zeroblob(" +
           std::to_string(rng.between(100, 1500)) + ")), '0', 'w') WHERE " + gen.predicate(scope, 1).sql();
  }
  std::string cols, values;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    cols += (i ? ", " : "") + t.columns[i].name;
    // A rowid alias takes integers only.
    std::string v = rng.pick(kBulkValues);
    if (i == 0 && t.rowid_alias) v = kBulkValues[0];
    if (v == "NULL" && hunt_options().no_nulls) v = kBulkValues[1];
    values += (i ? ", " : "") + v;
  }
  return std::string("INSERT ") + (rng.chance(1, 3) ? "OR REPLACE" : "OR IGNORE") + " INTO " + t.name + "(" + cols +
         ") SELECT " + values + numbered_rows(rng.between(2, 20), rng.between(1, 20));
}

// Schema changes between the writes: an index built over rows already there (or dropped), statistics
// that steer the planner, a column added with a default that old rows read back.
std::string random_schema_change(Rng& rng, const SchemaSpec& schema, const TableSpec& t) {
  switch (rng.below(5)) {
    case 0:
    case 1: {
      const bool unique = rng.chance(1, 4);
      std::string cols;
      const int n = rng.between(1, 2);
      for (int i = 0; i < n; ++i)
        cols += (i ? ", " : "") + rng.pick(t.columns).name + (rng.chance(1, 4) ? " DESC" : "");
      return std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS w" + (unique ? "u" : "i") +
             std::to_string(rng.below(1000)) + " ON " + t.name + "(" + cols + ")";
    }
    case 2: {
      if (schema.indexes.empty()) return "ANALYZE";
      return "DROP INDEX IF EXISTS " + rng.pick(schema.indexes).name;
    }
    case 3: return "ANALYZE";
    default:
      return "ALTER TABLE " + t.name + " ADD COLUMN x" + std::to_string(rng.below(1000)) + " DEFAULT " +
             random_literal(rng);
  }
}

std::string random_write(Rng& rng, const SchemaSpec& schema) {
  const TableSpec& t = rng.pick(schema.tables);
  std::vector<std::string> scope;
  for (const ColumnSpec& c : t.columns) scope.push_back(t.name + "." + c.name);
  ExprGen gen(rng, schema);
  switch (rng.below(7)) {
    case 0: return random_insert(rng, t);
    case 1: return random_bulk_write(rng, t, scope, gen);
    case 2: return random_schema_change(rng, schema, t);
    case 3: return "DELETE FROM " + t.name + " WHERE " + gen.predicate(scope, 2).sql();
    default: {
      // The new values read only the row itself: a subquery over the changing table would see rows
      // already changed, in whatever order the rows are visited.
      ExprGen values(rng, schema);
      values.set_subqueries(false);
      std::string sql = "UPDATE " + t.name + " SET ";
      const int n = rng.between(1, 2);
      for (int i = 0; i < n; ++i) {
        const ColumnSpec& c = rng.pick(t.columns);
        sql += (i ? ", " : "") + c.name + " = " + values.value(scope, 2).sql();
      }
      if (rng.chance(4, 5)) sql += " WHERE " + gen.predicate(scope, 2).sql();
      return sql;
    }
  }
}

QueryCase random_writes(Rng& rng, const SchemaSpec& schema, int most) {
  QueryCase c;
  const int n = rng.between(1, most);
  for (int i = 0; i < n; ++i) c.writes.push_back(random_write(rng, schema));
  return c;
}

// Half the cases write through a page cache of a few pages, so that transactions spill dirty pages.
QueryCase with_cache(Rng& rng, QueryCase c) {
  // Drawn either way, so that the option leaves every other draw of a seed as it is.
  const bool small = rng.chance(1, 2);
  const int pages = static_cast<int>(rng.between(10, 40));
  if (small && hunt_options().small_cache) c.cache_pages = pages;
  return c;
}

QueryCase generate(Rng& rng, const SchemaSpec& schema) { return with_cache(rng, random_writes(rng, schema, 6)); }
QueryCase generate_many(Rng& rng, const SchemaSpec& schema) {
  return with_cache(rng, random_writes(rng, schema, 12));
}

std::optional<Verdict> set_cache(FuzzDb& db, const QueryCase& c) {
  if (c.cache_pages == 0) return std::nullopt;
  const std::string sql = "PRAGMA cache_size = " + std::to_string(c.cache_pages);
  Outcome o = db.run(sql);
  if (o.ok) return std::nullopt;
  return Verdict::fail((o.fault ? "engine fault: " : "cache size refused: ") + o.error + "\n" + case_script(c, {sql}));
}

bool non_unique_index(const std::string& sql) { return sql.rfind("CREATE INDEX", 0) == 0; }

// The tables and indexes the setup made, read back from the schema table.
std::vector<IndexedColumns> indexed_columns(FuzzDb& db) {
  std::vector<IndexedColumns> out;
  Outcome indexes = db.run("SELECT name, tbl_name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL");
  if (!indexes.ok) return out;
  for (const Row& r : indexes.rows) {
    IndexedColumns ic{std::string(r[1].text_bytes()), std::string(r[0].text_bytes()), {}, true};
    Outcome info = db.run("SELECT name FROM pragma_index_info('" + ic.index + "')");
    if (!info.ok || info.rows.empty()) continue;
    for (const Row& col : info.rows) {
      if (col[0].is_text()) ic.columns.push_back(std::string(col[0].text_bytes()));
    }
    Outcome rowid = db.run("SELECT rowid FROM " + ic.table + " LIMIT 0");
    ic.rowid_table = rowid.ok;
    out.push_back(std::move(ic));
  }
  return out;
}

std::vector<std::string> table_names(FuzzDb& db) {
  std::vector<std::string> out;
  // The statistics table differs by design: only the indexed database has statistics of its indexes.
  Outcome o = db.run("SELECT name FROM sqlite_schema WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
                     "ORDER BY name");
  for (const Row& r : o.rows) out.push_back(std::string(r[0].text_bytes()));
  return out;
}

std::string dump_query(FuzzDb& db, const std::string& table) {
  return db.run("SELECT rowid FROM " + table + " LIMIT 0").ok ? "SELECT rowid, * FROM " + table
                                                              : "SELECT * FROM " + table;
}

// Each key the table holds, sought through the index and read without it.
Verdict check_index(FuzzDb& db, const QueryCase& c, const IndexedColumns& ix) {
  std::string cols;
  for (std::size_t i = 0; i < ix.columns.size(); ++i) cols += (i ? ", " : "") + ix.columns[i];
  Outcome keys = db.run("SELECT DISTINCT " + cols + " FROM " + ix.table + " NOT INDEXED");
  if (keys.fault) return Verdict::fail("engine fault: " + keys.error);
  if (!keys.ok) return Verdict::skip();
  std::size_t checked = 0;
  for (const Row& key : keys.rows) {
    if (++checked > 12) break;
    std::string where;
    std::vector<core::Value> params;
    for (std::size_t i = 0; i < key.size(); ++i) {
      where += i ? " AND " : " WHERE ";
      if (key[i].is_null()) {
        where += ix.columns[i] + " IS NULL";
      } else {
        params.push_back(key[i]);
        where += ix.columns[i] + " = ?" + std::to_string(params.size());
      }
    }
    const std::string row = ix.rowid_table ? "rowid, *" : "*";
    const std::string with = "SELECT " + row + " FROM " + ix.table + " INDEXED BY " + ix.index + where;
    const std::string without = "SELECT " + row + " FROM " + ix.table + " NOT INDEXED" + where;
    Outcome a = db.run(with, params);
    Outcome b = db.run(without, params);
    if (a.fault || b.fault) return Verdict::fail("engine fault: " + (a.fault ? a.error : b.error) + "\n" + with);
    if (!a.ok || !b.ok) continue;
    if (std::string diff = multiset_difference(b.rows, a.rows); !diff.empty()) {
      std::string bound;
      for (const core::Value& v : params) bound += (bound.empty() ? "" : ", ") + value_text(v);
      return relation_failure(c, {with, without}, "index " + ix.index + " finds other rows than a table scan (bound: " +
                                                      bound + ")",
                              diff);
    }
  }
  return Verdict::pass();
}

Verdict check(FuzzDb& /*unused*/, const QueryCase& c) {
  FuzzDb indexed;
  FuzzDb plain;
  std::vector<std::string> plain_setup;
  for (const std::string& s : c.setup) {
    if (!non_unique_index(s)) plain_setup.push_back(s);
  }
  if (std::string f = indexed.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  if (std::string f = plain.run_all(plain_setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  if (auto v = set_cache(indexed, c)) return *v;
  QueryCase done = c;
  done.writes.clear();
  for (const std::string& w : c.writes) {
    done.writes.push_back(w);
    // A plain index goes to the indexed database only.
    const bool indexed_only = non_unique_index(w);
    Outcome a = indexed.run(w);
    Outcome b = indexed_only ? Outcome{true, {}, "", false} : plain.run(w);
    if (a.fault || b.fault) {
      return Verdict::fail("engine fault: " + (a.fault ? a.error : b.error) + "\n" + case_script(done, {}));
    }
    // Which row fails a constraint or an overflow first depends on the order rows are visited in: when
    // only one database refuses the write, the two may rightly differ from here on. A write both refuse
    // must leave both as they were.
    if (a.ok != b.ok) return Verdict::pass();
    if (a.ok && !indexed_only) {
      Outcome ca = indexed.run("SELECT changes()");
      Outcome cb = plain.run("SELECT changes()");
      if (ca.ok && cb.ok && row_text(ca.rows.at(0)) != row_text(cb.rows.at(0))) {
        return relation_failure(done, {}, "changes() is " + row_text(ca.rows[0]) + " with indexes, " +
                                              row_text(cb.rows[0]) + " without", "");
      }
    }
    for (const std::string& t : table_names(indexed)) {
      const std::string q = dump_query(indexed, t);
      Outcome ra = indexed.run(q);
      Outcome rb = plain.run(q);
      if (ra.fault || rb.fault) return Verdict::fail("engine fault: " + (ra.fault ? ra.error : rb.error) + "\n" + q);
      if (!ra.ok || !rb.ok) continue;
      if (std::string diff = multiset_difference(rb.rows, ra.rows); !diff.empty()) {
        return relation_failure(done, {q}, "table " + t + " differs between the databases with and without indexes "
                                               "(missing: rows of the one without)",
                                diff);
      }
    }
    Outcome ic = indexed.run("PRAGMA integrity_check");
    if (ic.fault || !ic.ok || ic.rows.size() != 1 || row_text(ic.rows[0]) != "'ok'") {
      return relation_failure(done, {"PRAGMA integrity_check"}, "integrity check fails",
                              ic.ok ? rows_text(ic.rows) : "  " + ic.error + "\n");
    }
    for (const IndexedColumns& ix : indexed_columns(indexed)) {
      Verdict v = check_index(indexed, done, ix);
      if (v.failed()) return v;
    }
  }
  return Verdict::pass();
}

// --- transactions ---

// Every table's rows (with row ids where the table has them), as one text per table.
std::vector<std::string> snapshot(FuzzDb& db, const std::vector<std::string>& tables, bool& ok) {
  std::vector<std::string> out;
  for (const std::string& t : tables) {
    Outcome o = db.run(dump_query(db, t));
    if (!o.ok) ok = false;
    Rows rows = o.rows;
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return row_text(a) < row_text(b); });
    out.push_back(t + ":\n" + rows_text(rows, 1000));
  }
  return out;
}

std::string snapshot_difference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::string out;
  for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    if (expected[i] != actual[i]) out += "  expected " + expected[i] + "  actual " + actual[i];
  }
  return out;
}

// BEGIN, the writes, ROLLBACK leaves every table as it was; SAVEPOINT, the first half of the writes,
// SAVEPOINT, the rest, ROLLBACK TO the second and RELEASE the first keeps the first half only; a second
// connection then sees what the first committed; the integrity check passes throughout.
Verdict check_transactions(FuzzDb& db, const QueryCase& c) {
  const std::vector<std::string> tables = table_names(db);
  bool ok = true;
  const std::vector<std::string> before = snapshot(db, tables, ok);
  if (auto v = set_cache(db, c)) return *v;
  if (!ok) return Verdict::skip();
  auto run_writes = [&](std::size_t from, std::size_t to) -> std::optional<Verdict> {
    for (std::size_t i = from; i < to && i < c.writes.size(); ++i) {
      Outcome o = db.run(c.writes[i]);
      if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {c.writes[i]}));
    }
    return std::nullopt;
  };
  auto control = [&](const std::string& sql) -> std::optional<Verdict> {
    Outcome o = db.run(sql);
    if (o.ok) return std::nullopt;
    return Verdict::fail((o.fault ? "engine fault: " : "transaction control failed: ") + o.error + "\n" +
                         case_script(c, {sql}));
  };
  auto integrity = [&](const char* when) -> std::optional<Verdict> {
    Outcome ic = db.run("PRAGMA integrity_check");
    if (ic.ok && ic.rows.size() == 1 && row_text(ic.rows[0]) == "'ok'") return std::nullopt;
    return relation_failure(c, {"PRAGMA integrity_check"}, std::string("integrity check fails ") + when,
                            ic.ok ? rows_text(ic.rows) : "  " + ic.error + "\n");
  };
  if (auto v = control("BEGIN")) return *v;
  if (auto v = run_writes(0, c.writes.size())) return *v;
  if (auto v = control("ROLLBACK")) return *v;
  if (std::string diff = snapshot_difference(before, snapshot(db, tables, ok)); !diff.empty()) {
    return relation_failure(c, {"BEGIN", "-- the writes", "ROLLBACK"}, "ROLLBACK did not restore the tables", diff);
  }
  if (auto v = integrity("after ROLLBACK")) return *v;

  const std::size_t half = c.writes.size() / 2;
  if (auto v = control("SAVEPOINT s1")) return *v;
  if (auto v = run_writes(0, half)) return *v;
  const std::vector<std::string> middle = snapshot(db, tables, ok);
  if (auto v = control("SAVEPOINT s2")) return *v;
  if (auto v = run_writes(half, c.writes.size())) return *v;
  if (auto v = control("ROLLBACK TO s2")) return *v;
  if (std::string diff = snapshot_difference(middle, snapshot(db, tables, ok)); !diff.empty()) {
    return relation_failure(c, {"SAVEPOINT s1", "-- the first writes", "SAVEPOINT s2", "-- the rest", "ROLLBACK TO s2"},
                            "ROLLBACK TO did not restore the tables as they were at the savepoint", diff);
  }
  if (auto v = control("RELEASE s1")) return *v;
  if (auto v = integrity("after RELEASE")) return *v;
  FuzzDb other = db.another_connection();
  if (std::string diff = snapshot_difference(middle, snapshot(other, tables, ok)); !diff.empty()) {
    return relation_failure(c, {"-- a second connection reads the tables"},
                            "another connection does not see the committed rows", diff);
  }
  return Verdict::pass();
}

// --- durability ---

// The setup and the writes go into a database file. Closed and opened again, it holds the same rows and
// passes the integrity check; so does a copy of the file and its log taken while the connection was
// still open (what a crash leaves behind: the committed frames in the log, replayed on open).
Verdict check_durability(FuzzDb& /*unused*/, const QueryCase& c) {
  const ScratchDir dir("");
  const std::string path = dir.file("main.db");
  const std::string crashed = dir.file("crashed.db");
  std::vector<std::string> tables;
  std::vector<std::string> written;
  bool ok = true;
  {
    std::string error;
    std::optional<FuzzDb> db = FuzzDb::open_file(path, error);
    if (!db) return Verdict::fail("the new database file does not open: " + error);
    if (std::string f = db->run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
    if (auto v = set_cache(*db, c)) return *v;
    for (const std::string& w : c.writes) {
      Outcome o = db->run(w);
      if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {w}));
    }
    tables = table_names(*db);
    written = snapshot(*db, tables, ok);
    if (!ok) return Verdict::skip();
    std::error_code copied;
    std::filesystem::copy_file(path, crashed, copied);
    if (std::filesystem::exists(path + "-wal")) std::filesystem::copy_file(path + "-wal", crashed + "-wal", copied);
    if (copied) return Verdict::skip();
  }
  for (const std::string& file : {path, crashed}) {
    std::string error;
    std::optional<FuzzDb> db = FuzzDb::open_file(file, error);
    const std::string what = file == path ? "the closed database" : "the copy taken while it was open";
    if (!db) return relation_failure(c, {}, what + " does not open again: " + error, "");
    if (std::string diff = snapshot_difference(written, snapshot(*db, tables, ok)); !diff.empty()) {
      return relation_failure(c, {"-- " + what + ", opened again, read back"}, what + " lost or changed rows", diff);
    }
    Outcome ic = db->run("PRAGMA integrity_check");
    if (!ic.ok || ic.rows.size() != 1 || row_text(ic.rows[0]) != "'ok'") {
      return relation_failure(c, {"PRAGMA integrity_check"}, what + " fails the integrity check",
                              ic.ok ? rows_text(ic.rows) : "  " + ic.error + "\n");
    }
    for (const IndexedColumns& ix : indexed_columns(*db)) {
      Verdict v = check_index(*db, c, ix);
      if (v.failed()) return v;
    }
  }
  return Verdict::pass();
}

}  // namespace

const Relation& durability_relation() {
  static const Relation r{"durability", generate, check_durability, true};
  return r;
}

const Relation& transactions_relation() {
  static const Relation r{"transactions", generate_many, check_transactions};
  return r;
}

const Relation& writes_relation() {
  static const Relation r{"writes", generate, check, true};
  return r;
}

}  // namespace quorl::metamorphic
