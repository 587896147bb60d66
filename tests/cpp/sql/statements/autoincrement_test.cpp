// AUTOINCREMENT run end to end: the sqlite_sequence table the first such table brings, rowids that are never
// handed out twice, the sequence row that follows the table through DROP and RENAME, statements that fail
// without moving the sequence, triggers that insert into the same table, the largest rowid, and sequence
// rows as another writer leaves them.
#include "statement_fixture.hpp"

namespace quorl::core::testing {
namespace {

TEST(Autoincrement, NewRowidsNeverReuseOneTheTableHasHad) {
  StatementDb db;
  db.exec_ok("CREATE TABLE \"Events\"(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
             "CREATE TABLE other(id INTEGER, v, PRIMARY KEY(id AUTOINCREMENT))");
  // One sequence table per database, created with the first AUTOINCREMENT table.
  EXPECT_EQ(rows_text(db.schema_rows()),
            "'table'|'Events'|'Events'|2|'CREATE TABLE \"Events\" (id INTEGER PRIMARY KEY AUTOINCREMENT, v)'; "
            "'table'|'sqlite_sequence'|'sqlite_sequence'|3|'CREATE TABLE sqlite_sequence(name,seq)'; "
            "'table'|'other'|'other'|4|'CREATE TABLE other (id INTEGER, v, PRIMARY KEY (id AUTOINCREMENT))'");
  db.exec_ok("INSERT INTO events(v) VALUES ('a'), ('b'), ('c'); DELETE FROM events WHERE id = 3;"
             "INSERT INTO events(v) VALUES ('d'); INSERT INTO other(v) SELECT v FROM events");
  EXPECT_EQ(db.query("SELECT id, v FROM events"), "1|'a'; 2|'b'; 4|'d'");
  // A supplied rowid above the sequence raises it; one below leaves it.
  db.exec_ok("INSERT INTO events VALUES (10, 'e'), (7, 'f'); DELETE FROM events");
  EXPECT_EQ(db.query("INSERT INTO events(v) VALUES ('g') RETURNING id"), "11");
  EXPECT_EQ(db.query("SELECT last_insert_rowid(), changes()"), "11|1");
  EXPECT_EQ(rows_text(db.table_rows("sqlite_sequence")), "1|'Events'|11; 2|'other'|3");
  db.reopen();
  db.exec_ok("DELETE FROM events; INSERT INTO events(v) VALUES ('h')");
  EXPECT_EQ(db.query("SELECT id FROM events"), "12");
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A statement that fails leaves the sequence where it was; rows OR IGNORE skips still used up their rowids.
TEST(Autoincrement, FailedStatementsLeaveTheSequence) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v UNIQUE); INSERT INTO t(v) VALUES (1), (2)");
  EXPECT_EQ(db.exec_error("INSERT INTO t(v) VALUES (3), (4), (1)"),
            "Runtime error: UNIQUE constraint failed: t.v (19)");
  EXPECT_EQ(rows_text(db.table_rows("sqlite_sequence")), "1|'t'|2");
  db.exec_ok("INSERT OR IGNORE INTO t(v) VALUES (1), (5)");
  EXPECT_EQ(db.query("SELECT id, v FROM t"), "1|1; 2|2; 4|5");
  EXPECT_EQ(rows_text(db.table_rows("sqlite_sequence")), "1|'t'|4");
}

// Rows a FAIL keeps stay and raise the sequence as committed rows do, so their rowids are never handed out
// again: under the statement's OR FAIL, a column's NOT NULL ON CONFLICT FAIL, a trigger's RAISE(FAIL)
// before the table has a sequence row, and an INSERT OR FAIL in a trigger's body (which keeps the row that
// fired it too).
TEST(Autoincrement, RowsAFailKeepsRaiseTheSequence) {
  const struct {
    const char* setup;
    const char* failing;
    const char* error;
    const char* kept;
  } cases[] = {
      {"CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, a UNIQUE); INSERT INTO t(a) VALUES ('x')",
       "INSERT OR FAIL INTO t(a) VALUES ('y'), ('z'), ('x')", "Runtime error: UNIQUE constraint failed: t.a (19)",
       "1|'x'; 2|'y'; 3|'z'"},
      {"CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, a NOT NULL ON CONFLICT FAIL)",
       "INSERT INTO t(a) VALUES (1), (2), (NULL)", "Runtime error: NOT NULL constraint failed: t.a (19)", "1|1; 2|2"},
      {"CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, a);"
       "CREATE TRIGGER f BEFORE INSERT ON t WHEN NEW.a = 3 BEGIN SELECT RAISE(FAIL, 'three'); END",
       "INSERT INTO t(a) VALUES (1), (2), (3), (4)", "Runtime error: three", "1|1; 2|2"},
      {"CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, a); CREATE TABLE u(b UNIQUE); INSERT INTO u VALUES (3);"
       "CREATE TRIGGER f AFTER INSERT ON t BEGIN INSERT OR FAIL INTO u VALUES (NEW.a); END",
       "INSERT INTO t(a) VALUES (1), (2), (3), (4)", "Runtime error: UNIQUE constraint failed: u.b (19)",
       "1|1; 2|2; 3|3"},
  };
  for (const auto& c : cases) {
    StatementDb db;
    db.exec_ok(c.setup);
    EXPECT_EQ(db.exec_error(c.failing), c.error) << c.failing;
    EXPECT_EQ(db.query("SELECT id, a FROM t ORDER BY id"), c.kept) << c.failing;
    EXPECT_EQ(db.query("SELECT seq >= (SELECT max(id) FROM t) FROM sqlite_sequence WHERE name = 't'"), "1")
        << c.failing;
    const std::string largest = db.query("SELECT max(id) FROM t");
    db.exec_ok("DELETE FROM t; INSERT INTO t(a) VALUES (9)");
    EXPECT_EQ(db.query("SELECT id > " + largest + " FROM t"), "1") << c.failing;
    EXPECT_EQ(db.check_integrity(), "ok");
  }
}

// The sequence row is renamed with its table and deleted with it; a new table of the old name starts at 1.
TEST(Autoincrement, TheSequenceRowFollowsItsTable) {
  StatementDb db;
  db.exec_ok(
      "CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, v); CREATE TABLE b(id INTEGER PRIMARY KEY AUTOINCREMENT);"
      "INSERT INTO a(v) VALUES (1), (2); INSERT INTO b DEFAULT VALUES; ALTER TABLE A RENAME TO \"Moved\"");
  EXPECT_EQ(rows_text(db.table_rows("sqlite_sequence")), "1|'Moved'|2; 2|'b'|1");
  db.exec_ok("INSERT INTO moved(v) VALUES (3); DROP TABLE moved;"
             "CREATE TABLE moved(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO moved(v) VALUES (4)");
  EXPECT_EQ(rows_text(db.table_rows("sqlite_sequence")), "2|'b'|1; 3|'moved'|1");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A trigger's INSERT into the table the statement is filling shares the statement's sequence: the rowids
// stay distinct and the sequence ends at the largest.
TEST(Autoincrement, TriggersInsertingIntoTheSameTableShareItsSequence) {
  StatementDb db;
  db.exec_ok("CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, v); CREATE TABLE b(x);"
             "CREATE TRIGGER ta AFTER INSERT ON a WHEN NEW.v < 3 BEGIN INSERT INTO b VALUES (NEW.v); END;"
             "CREATE TRIGGER tb AFTER INSERT ON b BEGIN INSERT INTO a(v) VALUES (NEW.x + 10); END;"
             "INSERT INTO a(v) VALUES (1), (2); DELETE FROM a WHERE id = 4; INSERT INTO b VALUES (5)");
  EXPECT_EQ(db.query("SELECT id, v FROM a"), "1|1; 2|11; 3|2; 5|15");
  EXPECT_EQ(rows_text(db.table_rows("sqlite_sequence")), "1|'a'|5");
}

// Once the largest rowid has been used no new one is handed out, even after the row is gone.
TEST(Autoincrement, TheLargestRowidIsUsedOnlyOnce) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t VALUES (9223372036854775807, 1);"
             "DELETE FROM t");
  EXPECT_EQ(db.exec_error("INSERT INTO t(v) VALUES (2)"), "Runtime error: database or object is full");
  db.exec_ok("INSERT INTO t VALUES (5, 3)");
  EXPECT_EQ(db.query("SELECT id FROM t"), "5");
}

// Sequence rows as another writer leaves them: names in their declared letter case, a sequence above the
// table's largest rowid (its rows deleted), rows of other tables. Our INSERT continues that sequence and
// updates that row in place.
TEST(Autoincrement, ContinuesAnotherWritersSequence) {
  StatementDb db;
  db.exec_ok("CREATE TABLE Log(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO log(v) VALUES ('a')");
  db.put_row("sqlite_sequence", 1, {T("gone"), I(7)});
  db.put_row("sqlite_sequence", 2, {T("Log"), I(40)});
  db.reopen();
  db.exec_ok("INSERT INTO log(v) VALUES ('b')");
  EXPECT_EQ(db.query("SELECT id, v FROM log"), "1|'a'; 41|'b'");
  EXPECT_EQ(rows_text(db.table_rows("sqlite_sequence")), "1|'gone'|7; 2|'Log'|41");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Autoincrement, Refusals) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT)");
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"CREATE TABLE u(id INT PRIMARY KEY AUTOINCREMENT)",
       "Parse error: AUTOINCREMENT is only allowed on an INTEGER PRIMARY KEY"},
      {"CREATE TABLE u(a, b, PRIMARY KEY(a, b AUTOINCREMENT))",
       "Parse error: AUTOINCREMENT is only allowed on an INTEGER PRIMARY KEY"},
      {"CREATE TABLE u(id INTEGER PRIMARY KEY AUTOINCREMENT) WITHOUT ROWID",
       "Parse error: AUTOINCREMENT not allowed on WITHOUT ROWID tables"},
      {"CREATE TABLE sqlite_sequence(name, seq)",
       "Parse error: object name reserved for internal use: sqlite_sequence"},
      {"CREATE TABLE \"SQLITE_x\"(a)", "Parse error: object name reserved for internal use: SQLITE_x"},
      {"DROP TABLE sqlite_sequence", "Parse error: table sqlite_sequence may not be dropped"},
      {"ALTER TABLE t RENAME TO sqlite_t", "Parse error: object name reserved for internal use: sqlite_t"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.exec_error(c.sql), c.error) << c.sql;
  EXPECT_EQ(db.schema_rows().size(), 2u);
}

}  // namespace
}  // namespace quorl::core::testing
