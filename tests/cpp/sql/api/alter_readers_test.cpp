// ALTER TABLE against the views and triggers that read the table: a schema of each, a change, and what
// must come of it. DROP COLUMN, RENAME COLUMN and ADD COLUMN are refused, naming the view or trigger,
// where one of them would no longer work afterwards (every form of reading the column counts: qualified,
// unqualified, in a subquery, through another view, through NEW or OLD, an UPDATE OF list, a count of
// columns); a refusal changes nothing. A trigger of the table follows a renamed column through NEW, OLD
// and its UPDATE OF list. What a taken change leaves is read by a query that uses the views and fires the
// triggers, then again with integrity_check by a new process.
#include <gtest/gtest.h>

#include <vector>

#include "child_process.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::open_connection;
using testing::query_text;
using testing::spawn;

struct AlterCase {
  const char* name;
  std::vector<const char*> schema;
  const char* change;
  const char* refusal;  // the error of the change, or null where it is taken
  // Run after the change (and after the refusal: the views and triggers work as before) and by a new
  // process; each its own statement, their rows joined by "; ".
  std::vector<const char*> check;
  const char* expected;
};

constexpr const char* kLog = "CREATE TABLE log(x)";
constexpr const char* kRows = "INSERT INTO t VALUES (1, 2, 3)";
constexpr const char* kLogged = "SELECT group_concat(x, ',') FROM log";

const std::vector<AlterCase>& cases() {
  static const std::vector<AlterCase> all = {
      // DROP COLUMN: views.
      {"a view names the column",
       {"CREATE TABLE t(a, b, c)", kRows, "CREATE VIEW v AS SELECT a, b FROM t"},
       "ALTER TABLE t DROP COLUMN b",
       "Parse error: cannot drop column \"b\": used by view v",
       {"SELECT * FROM v"},
       "1|2"},
      {"a view names it through an alias, in a subquery and in a common table expression",
       {"CREATE TABLE t(a, b, c)", kRows, "CREATE VIEW q AS SELECT x.c FROM t AS x",
        "CREATE VIEW s AS SELECT 1 AS one WHERE 3 IN (SELECT c FROM t)",
        "CREATE VIEW w AS WITH k AS (SELECT c + 1 AS d FROM t) SELECT d FROM k"},
       "ALTER TABLE t DROP COLUMN c",
       "Parse error: cannot drop column \"c\": used by view q, view s, view w",
       {"SELECT * FROM q", "SELECT * FROM s", "SELECT * FROM w"},
       "3; 1; 4"},
      {"a view reads the column through another view's *",
       {"CREATE TABLE t(a, b, c)", kRows, "CREATE VIEW v1 AS SELECT * FROM t", "CREATE VIEW v2 AS SELECT b FROM v1"},
       "ALTER TABLE t DROP COLUMN b",
       "Parse error: cannot drop column \"b\": used by view v2",
       {"SELECT * FROM v2"},
       "2"},
      {"a view declares as many columns as its * gives",
       {"CREATE TABLE t(a, b, c)", kRows, "CREATE VIEW v(x, y, z) AS SELECT * FROM t"},
       "ALTER TABLE t DROP COLUMN c",
       "Parse error: cannot drop column \"c\": used by view v",
       {"SELECT z FROM v"},
       "3"},
      {"a TEMP view reads the column of a main table",
       {"CREATE TABLE t(a, b, c)", kRows, "CREATE TEMP VIEW tv AS SELECT b FROM main.t"},
       "ALTER TABLE t DROP COLUMN b",
       "Parse error: cannot drop column \"b\": used by view tv",
       {"SELECT count(*) FROM t"},
       "1"},
      {"a view of * alone takes the table as it comes; a namesake column of another table and a view that "
       "failed already are no readers",
       {"CREATE TABLE t(a, b, c)", kRows, "CREATE TABLE u(b)", "INSERT INTO u VALUES (9)",
        "CREATE VIEW v AS SELECT * FROM t", "CREATE VIEW o AS SELECT b FROM u",
        "CREATE VIEW gone AS SELECT z FROM nowhere"},
       "ALTER TABLE t DROP COLUMN b",
       nullptr,
       {"SELECT * FROM v", "SELECT * FROM o"},
       "1|3; 9"},
      // DROP COLUMN: triggers.
      {"a trigger's body reads NEW of the column",
       {"CREATE TABLE t(a, b, c)", kLog,
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.c); END"},
       "ALTER TABLE t DROP COLUMN c",
       "Parse error: cannot drop column \"c\": used by trigger tr",
       {kRows, kLogged},
       "3"},
      {"a trigger's WHEN clause reads OLD of the column",
       {"CREATE TABLE t(a, b, c)", kLog, kRows,
        "CREATE TRIGGER tr BEFORE DELETE ON t WHEN OLD.b > 0 BEGIN INSERT INTO log VALUES ('gone'); END"},
       "ALTER TABLE t DROP COLUMN b",
       "Parse error: cannot drop column \"b\": used by trigger tr",
       {"DELETE FROM t", kLogged},
       "gone"},
      {"a trigger's UPDATE OF list names the column",
       {"CREATE TABLE t(a, b, c)", kLog, kRows,
        "CREATE TRIGGER tr AFTER UPDATE OF c ON t BEGIN INSERT INTO log VALUES ('c set'); END"},
       "ALTER TABLE t DROP COLUMN c",
       "Parse error: cannot drop column \"c\": used by trigger tr",
       {"UPDATE t SET c = 4", kLogged},
       "c set"},
      {"triggers write the column, of another table and of the table itself, and a TEMP trigger reads it",
       {"CREATE TABLE t(a, b, c)", "CREATE TABLE u(k)", kLog,
        "CREATE TRIGGER on_u AFTER INSERT ON u BEGIN INSERT INTO t(a, b) VALUES (NEW.k, NEW.k); END",
        "CREATE TRIGGER own AFTER UPDATE OF a ON t BEGIN UPDATE t SET b = 0 WHERE rowid = NEW.rowid; END",
        "CREATE TEMP TRIGGER tt AFTER INSERT ON main.t BEGIN INSERT INTO log VALUES (NEW.b); END"},
       "ALTER TABLE t DROP COLUMN b",
       "Parse error: cannot drop column \"b\": used by trigger on_u, trigger own, trigger tt",
       {"INSERT INTO u VALUES (5)", "UPDATE t SET a = 6", "SELECT a, b FROM t", kLogged},
       "6|0; 5"},
      {"a trigger that reads other columns fires on",
       {"CREATE TABLE t(a, b, c)", kLog,
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.c); END"},
       "ALTER TABLE t DROP COLUMN b",
       nullptr,
       {"INSERT INTO t VALUES (1, 3)", kLogged},
       "3"},
      // RENAME COLUMN.
      {"a trigger's UPDATE OF list, WHEN clause and body follow the renamed column through its row",
       {"CREATE TABLE t(a, b, c)", kLog, kRows,
        "CREATE TRIGGER tr AFTER UPDATE OF b ON t WHEN NEW.b <> OLD.B BEGIN "
        "INSERT INTO log SELECT OLD.b || '>' || new.b WHERE NEW.b IN (SELECT NEW.b UNION SELECT OLD.b); END"},
       "ALTER TABLE t RENAME COLUMN b TO \"B two\"",
       nullptr,
       {"UPDATE t SET \"b two\" = 4", "UPDATE t SET a = 5", kLogged,
        "SELECT sql LIKE '%UPDATE OF \"B two\" ON t WHEN NEW.\"B two\" <> OLD.\"B two\"%' FROM sqlite_schema "
        "WHERE name = 'tr'"},
       "2>4; 1"},
      {"a TEMP trigger on a main table follows the renamed column",
       {"CREATE TABLE t(a, b, c)", kLog,
        "CREATE TEMP TRIGGER tt AFTER INSERT ON main.t BEGIN INSERT INTO log VALUES (NEW.c * 10); END"},
       "ALTER TABLE t RENAME COLUMN c TO cc",
       nullptr,
       {kRows, kLogged},
       "30"},
      {"a view, and a trigger writing the column by name, keep it from being renamed",
       {"CREATE TABLE t(a, b, c)", "CREATE TABLE u(k)", kRows, "CREATE VIEW v AS SELECT b FROM t",
        "CREATE TRIGGER on_u AFTER INSERT ON u BEGIN UPDATE t SET b = NEW.k; END"},
       "ALTER TABLE t RENAME COLUMN b TO bb",
       "Parse error: cannot rename column \"b\": used by trigger on_u, view v",
       {"INSERT INTO u VALUES (7)", "SELECT * FROM v"},
       "7"},
      {"a view of * takes the new name",
       {"CREATE TABLE t(a, b, c)", kRows, "CREATE VIEW v AS SELECT * FROM t"},
       "ALTER TABLE t RENAME COLUMN b TO bb",
       nullptr,
       {"SELECT bb FROM v"},
       "2"},
      // ADD COLUMN.
      {"views and triggers that read the table's columns by count or by a name the new column shares",
       {"CREATE TABLE t(a, b)", "CREATE TABLE u(k, c)", kLog, "INSERT INTO t VALUES (1, 2)",
        "CREATE VIEW v(x, y) AS SELECT * FROM t", "CREATE VIEW j AS SELECT c FROM t JOIN u",
        "CREATE TRIGGER tr AFTER INSERT ON u BEGIN INSERT INTO t VALUES (NEW.k, NEW.c); END"},
       "ALTER TABLE t ADD COLUMN c",
       "Parse error: cannot add column \"c\": it would break trigger tr, view j, view v",
       {"INSERT INTO u VALUES (3, 4)", "SELECT * FROM v", "SELECT * FROM j"},
       "1|2\n3|4; 4\n4"},
      {"a view of named columns takes an added column",
       {"CREATE TABLE t(a, b)", "INSERT INTO t VALUES (1, 2)", "CREATE VIEW v AS SELECT a FROM t"},
       "ALTER TABLE t ADD COLUMN c DEFAULT 3",
       nullptr,
       {"SELECT * FROM v", "SELECT c FROM t"},
       "1; 3"},
  };
  return all;
}

std::string schema_text(Connection& c) {
  return query_text(c, "SELECT group_concat(type || ' ' || name || ': ' || sql, '\n') FROM "
                       "(SELECT * FROM sqlite_schema UNION ALL SELECT * FROM temp.sqlite_schema ORDER BY 1, 2)");
}

// The rows of the check's statements (of its SELECTs alone with `reads_only`), joined by "; ".
std::string run_check(Connection& c, const std::vector<const char*>& check, bool reads_only = false) {
  std::string out;
  for (const char* sql : check) {
    if (reads_only && !std::string_view(sql).starts_with("SELECT")) continue;
    const std::string rows = query_text(c, sql);
    if (!rows.empty()) out += (out.empty() ? "" : "; ") + rows;
  }
  return out;
}

TEST(AlterReaders, ChangesThatViewsOrTriggersWouldNotSurviveAreRefused) {
  testing::TempDir dir;
  const std::vector<AlterCase>& all = cases();
  // The files of the cases without TEMP objects (which go with the connection), with what their checks'
  // reads give once the checks ran, for a new process to read again.
  struct Kept {
    std::string path;
    const AlterCase* c;
    std::string reads;
  };
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const AlterCase& c = all[i];
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("case" + std::to_string(i) + ".db");
    auto conn = open_connection(path);
    ASSERT_EQ(query_text(*conn, "PRAGMA synchronous = OFF"), "");
    for (const char* sql : c.schema) ASSERT_EQ(query_text(*conn, sql), "") << sql;
    const std::string before = schema_text(*conn);
    if (c.refusal) {
      EXPECT_EQ(query_text(*conn, c.change), std::string("error: ") + c.refusal);
      EXPECT_EQ(schema_text(*conn), before);
    } else {
      ASSERT_EQ(query_text(*conn, c.change), "");
    }
    EXPECT_EQ(run_check(*conn, c.check), c.expected);
    EXPECT_EQ(query_text(*conn, "PRAGMA integrity_check"), "ok");
    bool temp = false;
    for (const char* sql : c.schema) temp = temp || std::string_view(sql).starts_with("CREATE TEMP");
    if (!temp) kept.push_back(Kept{path, &c, run_check(*conn, c.check, true)});
  }
  // A new process loads each file's definitions afresh: the views and triggers read what they read before.
  const int status = exit_status(spawn([&] {
    for (const Kept& k : kept) {
      auto conn = open_connection(k.path);
      const std::string reads = run_check(*conn, k.c->check, true);
      if (query_text(*conn, "PRAGMA integrity_check") != "ok" || reads != k.reads) {
        std::fprintf(stderr, "%s: %s\n", k.c->name, reads.c_str());
        return 1;
      }
    }
    return 0;
  }));
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace quorl
