// INSERT run end to end: the rows written (read back through the b-trees and after reopening), the index
// entries that must match them, conflicts and their resolutions, UPSERT, RETURNING, WITHOUT ROWID tables,
// and statements that fail without leaving any of their rows behind.
#include "statement_fixture.hpp"

namespace quorl::core::testing {
namespace {

// Values take their column's affinity when written: an index probe and a table scan then agree.
TEST(Insert, ValuesTakeTheColumnAffinity) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(i INTEGER, r REAL, x TEXT, n NUMERIC, b BLOB, u)");
  db.exec_ok("INSERT INTO t VALUES ('42', '1.5', 42, '7', '8', '9'), ('4x', '3', 1.5, ' 12 ', 5, 'a'),"
             "('0x10', '1e2', NULL, '2.0', x'01', 3.5)");
  EXPECT_EQ(rows_text(db.table_rows("t")),
            "1|42|1.5r|'42'|7|'8'|'9'; 2|'4x'|3.0r|'1.5'|12|5|'a'; 3|'0x10'|100.0r|NULL|2|x'01'|3.5r");
  EXPECT_EQ(db.query("SELECT r, typeof(r) FROM t WHERE rowid = 2"), "3.0r|'real'");
  db.exec_ok("CREATE INDEX ti ON t(i)");
  EXPECT_EQ(db.query("SELECT rowid FROM t WHERE i = 42"), "1");
  EXPECT_EQ(db.query("SELECT rowid FROM t WHERE i = '42'"), "1");
  db.exec_ok("INSERT INTO t(i) SELECT '42'");
  EXPECT_EQ(db.query("SELECT count(*) FROM t WHERE i = 42"), "2");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Insert, ColumnsDefaultsAndRowids) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT DEFAULT 'd', \"B\" DEFAULT (1 + 2), c)");
  db.exec_ok("INSERT INTO t DEFAULT VALUES; INSERT INTO t(b, A) VALUES (7, 'x'); INSERT INTO t VALUES (10, 'y', 0, 1);"
             "INSERT INTO t(id, c) VALUES (NULL, 'n'); INSERT INTO t(id) VALUES ('5')");
  EXPECT_EQ(rows_text(db.table_rows("t")),
            "1|NULL|'d'|3|NULL; 2|NULL|'x'|7|NULL; 5|NULL|'d'|3|NULL; 10|NULL|'y'|0|1; 11|NULL|'d'|3|'n'");
  db.reopen();
  EXPECT_EQ(db.query("SELECT id, a FROM t WHERE id = 5"), "5|'d'");
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A column list may name the rowid (rowid, oid, _rowid_) of a table without a rowid alias: the row takes
// that rowid, its index entries end with it, and it meets existing rows as a rowid alias would. With an
// alias the names feed the alias; a WITHOUT ROWID table has no rowid to name.
TEST(Insert, RowidNamesInTheColumnList) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a UNIQUE, b); CREATE TABLE k(id INTEGER PRIMARY KEY, v);"
             "CREATE TABLE w(a PRIMARY KEY, b) WITHOUT ROWID");
  db.exec_ok("INSERT INTO t(rowid, a) VALUES (7, 'x'), ('3', 'y'); INSERT INTO t(b, OID, a) VALUES (1, NULL, 'z');"
             "INSERT INTO t(a, _rowid_) SELECT a || '2', rowid + 100 FROM t");
  EXPECT_EQ(rows_text(db.table_rows("t")),
            "3|'y'|NULL; 7|'x'|NULL; 8|'z'|1; 103|'y2'|NULL; 107|'x2'|NULL; 108|'z2'|NULL");
  EXPECT_EQ(rows_text(db.index_entries("t", "sqlite_autoindex_t_1")),
            "'x'|7; 'x2'|107; 'y'|3; 'y2'|103; 'z'|8; 'z2'|108");
  EXPECT_EQ(db.exec_error("INSERT INTO t(rowid, a) VALUES (7, 'q')"),
            "Runtime error: UNIQUE constraint failed: t.rowid (19)");
  db.exec_ok("INSERT OR REPLACE INTO t(rowid, a) VALUES (7, 'x7'); INSERT OR IGNORE INTO t(rowid, a) VALUES (3, 'q')");
  EXPECT_EQ(db.query("SELECT rowid, a FROM t WHERE rowid < 100 ORDER BY rowid"), "3|'y'; 7|'x7'; 8|'z'");
  db.exec_ok("INSERT INTO k(rowid, v) VALUES (9, 'nine'); INSERT INTO k(_rowid_, v) SELECT 4, 'four'");
  EXPECT_EQ(rows_text(db.table_rows("k")), "4|NULL|'four'; 9|NULL|'nine'");
  EXPECT_EQ(db.exec_error("INSERT INTO w(rowid, a) VALUES (1, 2)"), "Parse error: table w has no column named rowid");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Insert, Refusals) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a, b, c); CREATE VIEW v AS SELECT 1; CREATE TABLE k(k TEXT PRIMARY KEY, v) WITHOUT ROWID");
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"INSERT INTO v VALUES (1)", "Parse error: cannot modify v because it is a view"},
      {"INSERT INTO nosuch VALUES (1)", "Parse error: no such table: nosuch"},
      {"INSERT INTO t VALUES (1)", "Parse error: table t has 3 columns but 1 values were supplied"},
      {"INSERT INTO t(x) VALUES (1)", "Parse error: table t has no column named x"},
      {"INSERT INTO t SELECT 1, 2", "Parse error: table t has 3 columns but 2 values were supplied"},
      {"INSERT INTO t(a, b) SELECT * FROM t", "Parse error: 3 values for 2 columns"},
      {"INSERT INTO t VALUES (1, 2, 3), (4, 5)", "Parse error: all VALUES must have the same number of terms"},
      {"INSERT INTO k(v) VALUES (1)", "Parse error: column k is not nullable"},
  };
  for (const auto& c : cases) {
    const std::string error = db.exec_error(c.sql);
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.sql;
  }
  EXPECT_EQ(rows_text(db.table_rows("t")), "");
}

TEST(Insert, WithClauseFeedsTheSelect) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a, b); WITH c(x) AS (VALUES (1), (2), (3)) "
             "INSERT INTO t SELECT x, x * x FROM c");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|1|1; 2|2|4; 3|3|9");
  EXPECT_EQ(db.exec_error("WITH c AS (SELECT 1) INSERT INTO t DEFAULT VALUES"),
            "Parse error: WITH clause is not supported");
}

// The SELECT reads the target: every row it yields is set aside before the first one is written.
TEST(Insert, SelectFromTheTargetCopiesItsRowsFirst) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a INTEGER PRIMARY KEY, b); INSERT INTO t VALUES (1, 'x'), (2, 'y')");
  db.exec_ok("INSERT INTO t(b) SELECT b || b FROM t");
  db.exec_ok("INSERT INTO t(b) SELECT b FROM t WHERE a IN (SELECT a FROM t WHERE b = 'x')");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|'x'; 2|NULL|'y'; 3|NULL|'xx'; 4|NULL|'yy'; 5|NULL|'x'");
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A failing statement leaves none of its rows, in auto-commit mode and inside a transaction, while the
// statements before it keep theirs.
TEST(Insert, AFailingStatementLeavesNoneOfItsRows) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a UNIQUE, b NOT NULL); INSERT INTO t VALUES (1, 1)");
  EXPECT_EQ(db.exec_error("INSERT INTO t VALUES (2, 2), (3, 3), (1, 4)"),
            "Runtime error: UNIQUE constraint failed: t.a (19)");
  EXPECT_EQ(db.exec_error("INSERT INTO t SELECT 5, 5 UNION ALL SELECT 6, NULL"),
            "Runtime error: NOT NULL constraint failed: t.b (19)");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|1|1");
  db.exec_ok("BEGIN; INSERT INTO t VALUES (7, 7)");
  EXPECT_EQ(db.exec_error("INSERT INTO t VALUES (8, 8), (1, 9)"), "Runtime error: UNIQUE constraint failed: t.a (19)");
  db.exec_ok("INSERT INTO t VALUES (9, 9); COMMIT");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|1|1; 2|7|7; 3|9|9");
  // OR FAIL keeps the rows written before the failing one.
  db.exec_ok("BEGIN");
  EXPECT_EQ(db.exec_error("INSERT OR FAIL INTO t VALUES (10, 10), (1, 11)"),
            "Runtime error: UNIQUE constraint failed: t.a (19)");
  db.exec_ok("COMMIT");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|1|1; 2|7|7; 3|9|9; 4|10|10");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Insert, ConflictResolutions) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a UNIQUE, b NOT NULL); CREATE INDEX tb ON t(b, id);"
             "INSERT INTO t VALUES (1, 'x', 10), (2, 'y', 20)");
  EXPECT_EQ(db.exec_error("INSERT INTO t VALUES (1, 'z', 30)"), "Runtime error: UNIQUE constraint failed: t.id (19)");
  db.exec_ok("INSERT OR IGNORE INTO t VALUES (1, 'z', 30), (3, 'x', 31), (4, 'w', 40)");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|'x'|10; 2|NULL|'y'|20; 4|NULL|'w'|40");
  // REPLACE deletes every row in the way, with its index entries.
  db.exec_ok("INSERT OR REPLACE INTO t VALUES (2, 'x', 50)");
  EXPECT_EQ(rows_text(db.table_rows("t")), "2|NULL|'x'|50; 4|NULL|'w'|40");
  EXPECT_EQ(db.check_integrity(), "ok");
  // A row that fails NOT NULL is refused before REPLACE removes anything.
  EXPECT_EQ(db.exec_error("INSERT OR REPLACE INTO t VALUES (4, 'x', NULL)"),
            "Runtime error: NOT NULL constraint failed: t.b (19)");
  db.exec_ok("BEGIN");
  EXPECT_EQ(db.exec_error("INSERT OR REPLACE INTO t VALUES (4, 'x', NULL)"),
            "Runtime error: NOT NULL constraint failed: t.b (19)");
  db.exec_ok("COMMIT");
  EXPECT_EQ(rows_text(db.table_rows("t")), "2|NULL|'x'|50; 4|NULL|'w'|40");
  // The rowid alias in an index key is the rowid itself.
  EXPECT_EQ(rows_text(db.index_entries("t", "tb")), "40|4|4; 50|2|2");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A NULL for a NOT NULL column under OR IGNORE skips that row (it stopped the statement); under OR REPLACE
// it takes the column's default, and without one it still stops the statement.
TEST(Insert, NotNullUnderIgnoreAndReplace) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a UNIQUE, b NOT NULL, c INTEGER NOT NULL DEFAULT '7'); INSERT INTO t VALUES (1, 1, 1)");
  db.exec_ok("INSERT OR IGNORE INTO t VALUES (4, 4, 4), (5, NULL, 5), (6, 6, NULL)");
  db.exec_ok("INSERT OR REPLACE INTO t VALUES (1, 11, NULL)");
  EXPECT_EQ(db.exec_error("INSERT OR REPLACE INTO t VALUES (8, NULL, 8)"),
            "Runtime error: NOT NULL constraint failed: t.b (19)");
  EXPECT_EQ(db.query("SELECT a, b, c, typeof(c) FROM t ORDER BY a"), "1|11|7|'integer'; 4|4|4|'integer'");
  db.exec_ok("CREATE TABLE w(k PRIMARY KEY, v NOT NULL) WITHOUT ROWID;"
             "INSERT OR IGNORE INTO w VALUES (1, 1), (NULL, 2), (3, NULL), (4, 4)");
  EXPECT_EQ(db.query("SELECT k, v FROM w"), "1|1; 4|4");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Insert, ConstraintOnConflictClauses) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a UNIQUE ON CONFLICT IGNORE, b UNIQUE ON CONFLICT REPLACE, c);"
             "INSERT INTO t VALUES (1, 1, 'first'), (1, 2, 'ignored'), (3, 1, 'replaces first')");
  EXPECT_EQ(rows_text(db.table_rows("t")), "2|3|1|'replaces first'");
  EXPECT_EQ(db.check_integrity(), "ok");
}

// One row whose REPLACE removed another before a later constraint refused it: the removal is undone too.
TEST(Insert, ARefusedRowUndoesWhatItsReplaceRemoved) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a UNIQUE ON CONFLICT REPLACE, b UNIQUE); INSERT INTO t VALUES (1, 'x'), (2, 'y')");
  db.exec_ok("BEGIN");
  EXPECT_EQ(db.exec_error("INSERT INTO t VALUES (1, 'y')"), "Runtime error: UNIQUE constraint failed: t.b (19)");
  db.exec_ok("COMMIT");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|1|'x'; 2|2|'y'");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Upsert, DoNothingAndDoUpdate) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, k TEXT UNIQUE, n INTEGER NOT NULL DEFAULT 0, u UNIQUE);"
             "INSERT INTO t(id, k, u) VALUES (1, 'a', 10), (2, 'b', 20)");
  db.exec_ok("INSERT INTO t(k, n) VALUES ('a', 5) ON CONFLICT DO NOTHING");
  db.exec_ok("INSERT INTO t(k, n) VALUES ('a', 5) ON CONFLICT(k) DO UPDATE SET n = n + excluded.n");
  db.exec_ok("INSERT INTO t(k, n) VALUES ('a', '2') ON CONFLICT(\"K\") DO UPDATE SET \"n\" = excluded.n + t.n");
  db.exec_ok("INSERT INTO t(id, k) VALUES (2, 'z') ON CONFLICT(id) DO UPDATE SET k = excluded.k WHERE NULL");
  db.exec_ok("INSERT INTO t(id, k) VALUES (2, 'z') ON CONFLICT(id) DO UPDATE SET k = 'c' || excluded.k WHERE n = 0");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|'a'|7|10; 2|NULL|'cz'|0|20");
  // The updated row's keys are checked like any update's.
  EXPECT_EQ(db.exec_error("INSERT INTO t(k) VALUES ('a') ON CONFLICT(k) DO UPDATE SET u = 20"),
            "Runtime error: UNIQUE constraint failed: t.u (19)");
  EXPECT_EQ(db.exec_error("INSERT INTO t(k) VALUES ('a') ON CONFLICT(k) DO UPDATE SET id = 2"),
            "Runtime error: UNIQUE constraint failed: t.rowid (19)");
  EXPECT_EQ(db.exec_error("INSERT INTO t(k) VALUES ('a') ON CONFLICT(k) DO UPDATE SET n = NULL"),
            "Runtime error: NOT NULL constraint failed: t.n (19)");
  db.exec_ok("INSERT INTO t(k) VALUES ('a') ON CONFLICT(k) DO UPDATE SET id = 9, u = 90");
  EXPECT_EQ(rows_text(db.table_rows("t")), "2|NULL|'cz'|0|20; 9|NULL|'a'|7|90");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A DO UPDATE is an update of the existing row: its UPDATE triggers fire around it (they stayed silent),
// an UPDATE OF trigger only for its columns, and RAISE(IGNORE) in a BEFORE trigger leaves the row as it was.
TEST(Upsert, DoUpdateFiresTheUpdateTriggers) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, k UNIQUE, n); CREATE TABLE log(w, o, v, r);"
             "INSERT INTO t VALUES (1, 'a', 0)");
  db.exec_ok("CREATE TRIGGER bu BEFORE UPDATE ON t WHEN NEW.n > 100 BEGIN SELECT RAISE(IGNORE); END");
  db.exec_ok("CREATE TRIGGER au AFTER UPDATE OF n ON t BEGIN INSERT INTO log VALUES ('n', OLD.n, NEW.n, NEW.id); END");
  db.exec_ok(
      "CREATE TRIGGER ak AFTER UPDATE OF id ON t BEGIN INSERT INTO log VALUES ('id', OLD.id, NEW.k, NEW.id); END");
  db.exec_ok("INSERT INTO t VALUES (2, 'a', 5) ON CONFLICT(k) DO UPDATE SET n = n + excluded.n");
  db.exec_ok("INSERT INTO t VALUES (2, 'a', 500) ON CONFLICT(k) DO UPDATE SET n = excluded.n");
  db.exec_ok("INSERT INTO t VALUES (1, 'z', 0) ON CONFLICT(id) DO UPDATE SET id = 9");
  EXPECT_EQ(db.query("SELECT * FROM log"), "'n'|0|5|1; 'id'|1|'a'|9");
  EXPECT_EQ(rows_text(db.table_rows("t")), "9|NULL|'a'|5");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

// Of several ON CONFLICT clauses the first one written whose target the row breaks is the one that runs,
// whatever the order of the constraints in the table (the rowid's included); a target-less DO NOTHING
// covers only what no earlier clause names. The row (1, 2) breaks a on row 1 and b on row 2.
TEST(Upsert, ClausesAreTakenInTheOrderWritten) {
  const struct {
    const char* clauses;
    const char* rows;
  } cases[] = {
      {"ON CONFLICT(b) DO UPDATE SET n = 'b' ON CONFLICT(a) DO UPDATE SET n = 'a'", "1|1|'r1'; 2|2|'b'"},
      {"ON CONFLICT(a) DO UPDATE SET n = 'a' ON CONFLICT(b) DO UPDATE SET n = 'b'", "1|1|'a'; 2|2|'r2'"},
      {"ON CONFLICT(b) DO UPDATE SET n = 'b' ON CONFLICT DO NOTHING", "1|1|'r1'; 2|2|'b'"},
      {"ON CONFLICT(b) DO NOTHING ON CONFLICT(a) DO UPDATE SET n = 'a'", "1|1|'r1'; 2|2|'r2'"},
      {"ON CONFLICT(c) DO UPDATE SET n = 'c' ON CONFLICT(a) DO UPDATE SET n = 'a'", "1|1|'a'; 2|2|'r2'"},
  };
  for (const auto& c : cases) {
    StatementDb db;
    db.exec_ok("CREATE TABLE up(a UNIQUE, b UNIQUE, c UNIQUE, n);"
               "INSERT INTO up VALUES (1, 1, 1, 'r1'), (2, 2, 2, 'r2')");
    db.exec_ok(std::string("INSERT INTO up VALUES (1, 2, 9, 'new') ") + c.clauses);
    EXPECT_EQ(db.query("SELECT rowid, a, n FROM up"), c.rows) << c.clauses;
    EXPECT_EQ(db.check_integrity(), "ok");
  }
  // The rowid is one target among the others: (1, 'y') breaks the rowid on row 1 and k on row 2.
  for (const char* order : {"ON CONFLICT(k) DO UPDATE SET n = 'k' ON CONFLICT(id) DO UPDATE SET n = 'id'",
                            "ON CONFLICT(id) DO UPDATE SET n = 'id' ON CONFLICT(k) DO UPDATE SET n = 'k'"}) {
    StatementDb db;
    db.exec_ok("CREATE TABLE r(id INTEGER PRIMARY KEY, k UNIQUE, n); INSERT INTO r VALUES (1, 'x', ''), (2, 'y', '')");
    db.exec_ok(std::string("INSERT INTO r VALUES (1, 'y', 'new') ") + order);
    const bool k_first = std::string(order).starts_with("ON CONFLICT(k)");
    EXPECT_EQ(db.query("SELECT id, n FROM r"), k_first ? "1|''; 2|'k'" : "1|'id'; 2|''") << order;
    EXPECT_EQ(db.check_integrity(), "ok");
  }
}

TEST(Upsert, TargetRefusals) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a, b, x, UNIQUE(a, b))");
  const struct {
    const char* clause;
    const char* error;
  } cases[] = {
      {"ON CONFLICT DO UPDATE SET x = 1", "Parse error: ON CONFLICT DO UPDATE requires a conflict target"},
      {"ON CONFLICT(a, b) WHERE a > 0 DO NOTHING", "Parse error: partial-index ON CONFLICT target is not supported"},
      {"ON CONFLICT('a') DO NOTHING", "Parse error: unsupported ON CONFLICT target expression: 'a'"},
      {"ON CONFLICT(ID) DO NOTHING ON CONFLICT(\"id\") DO NOTHING",
       "Parse error: multiple ON CONFLICT clauses for the same target"},
      {"ON CONFLICT(a) DO NOTHING",
       "Parse error: ON CONFLICT clause does not match any PRIMARY KEY or UNIQUE constraint"},
      {"ON CONFLICT(b, a, b) DO UPDATE SET nosuch = 1", "Parse error: no such column in DO UPDATE SET: nosuch"},
      {"ON CONFLICT(b, a) DO NOTHING", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db.exec_error(std::string("INSERT INTO t VALUES (1, 2, 3, 4) ") + c.clause), c.error) << c.clause;
  }
}

TEST(Insert, Returning) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b INTEGER)");
  EXPECT_EQ(db.query("INSERT INTO t(a, b) VALUES ('x', '2'), ('y', 3) RETURNING id, a || b AS ab, rowid, b * 2"),
            "1|'x2'|1|4; 2|'y3'|2|6");
  EXPECT_EQ(db.query("INSERT INTO t VALUES (7, 'z', 1) RETURNING *"), "7|'z'|1");
  EXPECT_EQ(db.exec_error("INSERT INTO t VALUES (8, 'z', 1) RETURNING nosuch"), "Parse error: Column nosuch not found");
  // A row an upsert rewrites is returned as it now stands (it was left out); a skipped row gives none.
  EXPECT_EQ(
      db.query("INSERT INTO t VALUES (7, 'q', 5), (9, 'n', 0) ON CONFLICT(id) DO UPDATE SET id = 8, b = b + excluded.b "
               "RETURNING id, a, b"),
      "8|'z'|6; 9|'n'|0");
  EXPECT_EQ(db.query("INSERT INTO t VALUES (8, 'q', 5) ON CONFLICT DO NOTHING RETURNING id"), "");
}

// last_insert_rowid() is the rowid of the last row an INSERT added: a trigger's INSERTs set it while the
// trigger runs (its body sees its own rows' rowids) and it goes back when the trigger ends, also when a
// RAISE(IGNORE) leaves the body; an UPDATE, an UPSERT that took its DO UPDATE and a DELETE leave it.
// Each case starts with last_insert_rowid() at 50 (the row of p just inserted).
TEST(Insert, LastInsertRowidIsTheStatementsOwnRow) {
  const struct {
    const char* trigger;
    const char* statement;
    const char* last;
    const char* log;
  } cases[] = {
      {"AFTER INSERT ON p BEGIN INSERT INTO q(w) VALUES (1), (2), (3); END", "INSERT INTO p(v) VALUES ('a')", "51",
       ""},
      {"BEFORE INSERT ON p BEGIN INSERT INTO q(w) VALUES (1), (2), (3); END", "INSERT INTO p(v) VALUES ('a')", "51",
       ""},
      {"AFTER INSERT ON p BEGIN INSERT INTO q(w) VALUES (1), (2); INSERT INTO log VALUES (last_insert_rowid()); END",
       "INSERT INTO p(v) VALUES ('a'), ('b')", "52", "2; 4"},
      {"BEFORE INSERT ON p WHEN NEW.v = 'skip' BEGIN INSERT INTO q(w) VALUES (1); SELECT RAISE(IGNORE); END",
       "INSERT INTO p(v) VALUES ('skip')", "50", ""},
      {"AFTER UPDATE ON p BEGIN INSERT INTO q(w) VALUES (1); END", "UPDATE p SET v = 'u'", "50", ""},
      {"AFTER DELETE ON p BEGIN INSERT INTO q(w) VALUES (1); END", "DELETE FROM p", "50", ""},
      {"AFTER INSERT ON q BEGIN INSERT INTO log VALUES (1); END",
       "INSERT INTO p VALUES (50, 'a') ON CONFLICT(id) DO UPDATE SET v = 'u'", "50", ""},
      {"AFTER INSERT ON q BEGIN INSERT INTO log VALUES (1); END",
       "INSERT INTO p VALUES (50, 'a') ON CONFLICT(id) DO UPDATE SET id = 70", "50", ""},
      {"AFTER INSERT ON q BEGIN INSERT INTO log VALUES (1); END", "UPDATE p SET id = 60", "50", ""},
  };
  for (const auto& c : cases) {
    StatementDb db;
    db.exec_ok("CREATE TABLE p(id INTEGER PRIMARY KEY, v); CREATE TABLE q(id INTEGER PRIMARY KEY, w);"
               "CREATE TABLE log(x); INSERT INTO p VALUES (50, 'first')");
    db.exec_ok(std::string("CREATE TRIGGER tr ") + c.trigger);
    EXPECT_EQ(db.query("SELECT last_insert_rowid()"), "50");
    db.exec_ok(c.statement);
    EXPECT_EQ(db.query("SELECT last_insert_rowid()"), c.last) << c.trigger << " / " << c.statement;
    EXPECT_EQ(db.query("SELECT x FROM log"), c.log) << c.trigger << " / " << c.statement;
    EXPECT_EQ(db.check_integrity(), "ok");
  }
}

TEST(WithoutRowid, KeyConflictsAndChecks) {
  StatementDb db;
  db.exec_ok("CREATE TABLE w(a, b, c, PRIMARY KEY(a, b)) WITHOUT ROWID");
  db.exec_ok("INSERT INTO w VALUES (2, 'x', 1), (1, 'y', 2), (1, 'x', '3')");
  EXPECT_EQ(rows_text(db.table_rows("w")), "1|'x'|'3'; 1|'y'|2; 2|'x'|1");
  EXPECT_EQ(db.exec_error("INSERT INTO w VALUES (5, 5, 5), (1, 'x', 9)"),
            "Runtime error: UNIQUE constraint failed: w.a, b (19)");
  EXPECT_EQ(db.exec_error("INSERT INTO w VALUES (NULL, 'q', 1)"),
            "Runtime error: NOT NULL constraint failed: w.a (19)");
  db.exec_ok("INSERT OR IGNORE INTO w VALUES (1, 'x', 'ignored'); INSERT OR REPLACE INTO w VALUES (1, 'y', 'new')");
  db.exec_ok("INSERT INTO w SELECT a + 10, b, c FROM w");
  EXPECT_EQ(rows_text(db.table_rows("w")),
            "1|'x'|'3'; 1|'y'|'new'; 2|'x'|1; 11|'x'|'3'; 11|'y'|'new'; 12|'x'|1");
  EXPECT_EQ(db.exec_error("INSERT INTO w VALUES (3, 3, 3) ON CONFLICT DO NOTHING"),
            "Parse error: ON CONFLICT is not supported for WITHOUT ROWID table w");
  EXPECT_EQ(db.query("INSERT INTO w VALUES (3, 3, 3) RETURNING a, c * 2"), "3|6");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

// CHECK constraints of a WITHOUT ROWID table refuse a row as they do in a rowid table (they were accepted
// without a look); OR IGNORE skips it, and OR REPLACE gives a NULL in a NOT NULL column its default.
TEST(WithoutRowid, CheckAndNotNullResolutions) {
  StatementDb db;
  db.exec_ok("CREATE TABLE w(k PRIMARY KEY, v CHECK (v > 0), d NOT NULL DEFAULT 'dflt') WITHOUT ROWID");
  EXPECT_EQ(db.exec_error("INSERT INTO w VALUES (1, -1, 'x')"), "Runtime error: CHECK constraint failed: v > 0 (19)");
  db.exec_ok("INSERT OR IGNORE INTO w VALUES (1, -1, 'x'), (2, 2, 'y'), (NULL, 3, 'z'), (4, 4, NULL)");
  db.exec_ok("INSERT OR REPLACE INTO w VALUES (5, 5, NULL)");
  EXPECT_EQ(db.exec_error("INSERT OR REPLACE INTO w VALUES (NULL, 6, 'n')"),
            "Runtime error: NOT NULL constraint failed: w.k (19)");
  EXPECT_EQ(rows_text(db.table_rows("w")), "2|2|'y'; 5|5|'dflt'");
}

// A table whose index the loader could not read must not be written: the index would go stale.
TEST(Insert, RefusesATableWhoseIndexWasNotLoaded) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a)");
  db.put_row("sqlite_schema", 2, {T("index"), T("broken"), T("t"), I(3), T("CREATE INDEX broken ON t(a + 1)")});
  db.reopen();
  EXPECT_EQ(db.exec_error("INSERT INTO t VALUES (1)"),
            "Parse error: cannot modify t: its index broken could not be loaded from the schema");
  db.exec_ok("ALTER TABLE t ADD COLUMN b");
  EXPECT_EQ(db.exec_error("ALTER TABLE t DROP COLUMN b"),
            "Parse error: cannot modify t: its index broken could not be loaded from the schema");
}

// CHECK constraints (column and table ones, named or not) refuse a row whose value is false; NULL passes.
// They were accepted without a look. OR IGNORE skips the row; a DO UPDATE's new row is checked too.
TEST(Insert, CheckConstraintsRefuseTheRow) {
  StatementDb db;
  db.exec_ok(
      "CREATE TABLE t(id INTEGER PRIMARY KEY, a INTEGER CHECK (a > 0), b TEXT CONSTRAINT short CHECK (length(b) < 4),"
      " c, CHECK (c IS NULL OR c <> a), CHECK (id < 100))");
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"INSERT INTO t VALUES (1, 5, 'x', 1)", "ok"},
      {"INSERT INTO t VALUES (2, 0, 'x', 1)", "Runtime error: CHECK constraint failed: a > 0 (19)"},
      {"INSERT INTO t VALUES (3, 5, 'xxxxx', 1)", "Runtime error: CHECK constraint failed: short (19)"},
      {"INSERT INTO t VALUES (4, 5, 'x', 5)", "Runtime error: CHECK constraint failed: c IS NULL OR c <> a (19)"},
      {"INSERT INTO t VALUES (200, 5, 'x', 1)", "Runtime error: CHECK constraint failed: id < 100 (19)"},
      {"INSERT INTO t VALUES (5, NULL, NULL, NULL)", "ok"},
      {"INSERT INTO t(a) VALUES ('7')", "ok"},
      {"INSERT INTO t VALUES (7, 1, 'q', 2), (8, -1, 'q', 1)", "Runtime error: CHECK constraint failed: a > 0 (19)"},
      {"INSERT OR IGNORE INTO t VALUES (10, -1, 'x', 1), (11, 2, 'y', 3)", "ok"},
      {"INSERT INTO t VALUES (1, 5, 'x', 1) ON CONFLICT(id) DO UPDATE SET a = -5",
       "Runtime error: CHECK constraint failed: a > 0 (19)"},
      {"INSERT INTO t VALUES (1, 5, 'x', 1) ON CONFLICT(id) DO UPDATE SET a = 9", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.exec_error(c.sql), c.error) << c.sql;
  EXPECT_EQ(db.query("SELECT * FROM t"), "1|9|'x'|1; 5|NULL|NULL|NULL; 6|7|NULL|NULL; 11|2|'y'|3");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A generated column's values are not computed here: a table another writer declared with one is read but
// never written (an INSERT stored NULL for it, an UPDATE could set it to anything).
TEST(Insert, RefusesATableWithAGeneratedColumn) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a)");
  db.put_row("sqlite_schema", 1, {T("table"), T("t"), T("t"), I(2), T("CREATE TABLE t(a, b AS (a * 2) STORED)")});
  db.put_row("t", 1, {I(1), I(2)});
  db.reopen();
  EXPECT_EQ(db.query("SELECT a, b FROM t"), "1|2");
  const std::string refusal = "Parse error: cannot modify t: generated column b is not supported";
  for (const char* sql : {"INSERT INTO t(a) VALUES (2)", "UPDATE t SET b = 5", "DELETE FROM t"}) {
    EXPECT_EQ(db.exec_error(sql), refusal) << sql;
  }
}

}  // namespace
}  // namespace quorl::core::testing
