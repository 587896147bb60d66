// Triggers: CREATE and DROP TRIGGER with their checks, and trigger bodies compiled into the statements that
// fire them (WHEN, NEW and OLD, RAISE, ordering, recursion and its limit), through reopening the file.
#include "statement_fixture.hpp"

namespace quorl::core::testing {
namespace {

struct Logged : ::testing::Test {
  StatementDb db;
  void SetUp() override { db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); CREATE TABLE log(what, x)"); }
};

TEST_F(Logged, InsertTriggersSeeNewAndCanSkipTheRow) {
  db.exec_ok("CREATE TRIGGER \"T_After\" AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('after', NEW.a + NEW.id); END;"
             "CREATE TRIGGER t_guard BEFORE INSERT ON t WHEN NEW.a < 0 BEGIN SELECT RAISE(IGNORE); END;"
             "CREATE TRIGGER t_stop BEFORE INSERT ON t WHEN NEW.b = 'stop' BEGIN SELECT RAISE(ABORT, 'it''s "
             "stopped'); END");
  EXPECT_EQ(rows_text({db.schema_rows()[2]}).substr(0, 58),
            "'trigger'|'T_After'|'t'|0|'CREATE TRIGGER \"T_After\" AFTER ");
  db.reopen();
  db.exec_ok("INSERT INTO t(a, b) VALUES (10, 'x'), (-1, 'skipped'), (20, 'y')");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|10|'x'; 2|NULL|20|'y'");
  EXPECT_EQ(rows_text(db.table_rows("log")), "1|'after'|11; 2|'after'|22");
  EXPECT_EQ(db.exec_error("INSERT INTO t(a, b) VALUES (30, 'z'), (40, 'stop')"), "Runtime error: it's stopped");
  EXPECT_EQ(db.table_rows("t").size(), 2u);
  EXPECT_EQ(db.table_rows("log").size(), 2u);
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST_F(Logged, OrderRecursionAndDepth) {
  db.exec_ok("CREATE TRIGGER b AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('b', NEW.a); END;"
             "CREATE TRIGGER a AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('a', NEW.a); END;"
             "CREATE TRIGGER again AFTER INSERT ON t WHEN NEW.a < 3 BEGIN INSERT INTO t(a) VALUES (NEW.a + 1); END");
  db.exec_ok("INSERT INTO t(a) VALUES (1)");
  // The inner INSERT fires a and b but not again (a trigger does not fire itself while its body runs).
  EXPECT_EQ(rows_text(db.table_rows("log")), "1|'a'|1; 2|'a'|2; 3|'b'|2; 4|'b'|1");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|1|NULL; 2|NULL|2|NULL");

  // A chain of 33 triggers, each writing the next table.
  StatementDb chain;
  for (int i = 0; i <= 33; ++i) chain.exec_ok("CREATE TABLE c" + std::to_string(i) + "(x)");
  for (int i = 0; i < 33; ++i) {
    chain.exec_ok("CREATE TRIGGER tr" + std::to_string(i) + " AFTER INSERT ON c" + std::to_string(i) +
                  " BEGIN INSERT INTO c" + std::to_string(i + 1) + " VALUES (NEW.x); END");
  }
  EXPECT_EQ(chain.exec_error("INSERT INTO c0 VALUES (1)"),
            "Parse error: too many levels of trigger recursion (limit 32) at trigger tr32");
  chain.exec_ok("DROP TRIGGER tr32; INSERT INTO c0 VALUES (1)");
  EXPECT_EQ(rows_text(chain.table_rows("c32")), "1|1");
}

TEST_F(Logged, CreateTriggerRefusals) {
  db.exec_ok("CREATE VIEW v AS SELECT a FROM t; CREATE TABLE w(k PRIMARY KEY) WITHOUT ROWID");
  EXPECT_EQ(db.exec_error("CREATE TRIGGER tw AFTER INSERT ON w BEGIN DELETE FROM log; END"),
            "Parse error: cannot create trigger on w: WITHOUT ROWID tables cannot have triggers");
  // A body the table's writes could never compile is refused when the trigger is created; one that
  // another writer stored still stops the writes with the same message.
  const std::string unsupported =
      "Parse error: unsupported SELECT in body of trigger tr: FROM clause. Only `SELECT RAISE(...)` is supported; "
      "put row filters in the trigger's WHEN clause";
  const std::string stored = "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT RAISE(IGNORE) FROM log; END";
  EXPECT_EQ(db.exec_error(stored), unsupported);
  StatementDb other;
  other.exec_ok("CREATE TABLE t(a); CREATE TABLE log(x)");
  other.put_row("sqlite_schema", 100, {T("trigger"), T("tr"), T("t"), I(0), T(stored)});
  other.reopen();
  EXPECT_EQ(other.exec_error("INSERT INTO t(a) VALUES (1)"), unsupported);
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"CREATE TRIGGER \"TR2\" AFTER INSERT ON t BEGIN DELETE FROM log; END", "ok"},
      {"CREATE TRIGGER tr2 AFTER INSERT ON t BEGIN DELETE FROM log; END", "Parse error: trigger tr2 already exists"},
      {"CREATE TRIGGER IF NOT EXISTS tr2 AFTER INSERT ON t BEGIN DELETE FROM log; END", "ok"},
      {"CREATE TRIGGER x AFTER INSERT ON nosuch BEGIN DELETE FROM log; END", "Parse error: no such table: nosuch"},
      {"CREATE TRIGGER x INSERT ON v BEGIN DELETE FROM log; END", "Parse error: cannot create BEFORE trigger on "
                                                                  "view: v"},
      {"CREATE TRIGGER x INSTEAD OF INSERT ON t BEGIN DELETE FROM log; END",
       "Parse error: cannot create INSTEAD OF trigger on table: t"},
      {"CREATE TRIGGER x INSTEAD OF INSERT ON v BEGIN DELETE FROM log WHERE x = OLD.zzz; END", "ok"},
      {"CREATE TRIGGER y AFTER INSERT ON t BEGIN DELETE FROM log WHERE x = OLD.a; END",
       "Parse error: no such column: OLD.a"},
      {"CREATE TRIGGER y AFTER DELETE ON t BEGIN DELETE FROM log WHERE x = NEW.a; END",
       "Parse error: no such column: NEW.a"},
      {"CREATE TRIGGER y AFTER UPDATE ON t BEGIN DELETE FROM log WHERE x = main.NEW.a; END",
       "Parse error: misuse of aliased row reference main.NEW.a"},
      {"CREATE TRIGGER y AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.a) RETURNING x; END",
       "Parse error: cannot use RETURNING in a trigger"},
      {"CREATE TRIGGER y AFTER INSERT ON t BEGIN SELECT RAISE(IGNORE), 1; END",
       "Parse error: unsupported SELECT in body of trigger y: expected exactly one RAISE(...) result column. "
       "Only `SELECT RAISE(...)` is supported; put row filters in the trigger's WHEN clause"},
      {"DROP TRIGGER nosuch", "Parse error: no such trigger: nosuch"},
      {"DROP TRIGGER IF EXISTS nosuch", "ok"},
      {"DROP TRIGGER Tr2", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.exec_error(c.sql), c.error) << c.sql;
  EXPECT_FALSE(db.schema()->has_trigger("tr2"));
  EXPECT_TRUE(db.schema()->has_trigger("x"));
  db.reopen();
  EXPECT_FALSE(db.schema()->has_trigger("tr2"));
  EXPECT_TRUE(db.schema()->has_trigger("x"));
}

// A trigger whose WHEN clause or body no write of its table could translate is refused when it is made,
// naming the trigger and the statement, and the table stays writable; one stored by another program (or
// one whose body's table was dropped since) fails the writes that fire it with the same message. A body
// that runs is taken as before, a WHEN or a body with a subquery where one may stand among them.
TEST_F(Logged, TriggersThatCannotRun) {
  const struct {
    const char* event;
    const char* body;
    const char* error;  // after "Parse error: trigger tr cannot run "
  } cases[] = {
      {"AFTER INSERT ON t", "INSERT INTO log(what) VALUES ((SELECT count(*) FROM log))",
       "INSERT INTO log (what) VALUES ((SELECT count (*) FROM log)): a subquery in INSERT ... VALUES is not "
       "supported (INSERT INTO t SELECT (SELECT ...) works)"},
      {"AFTER DELETE ON t", "DELETE FROM log WHERE nosuchfn(x)", "DELETE FROM log WHERE nosuchfn (x): unknown function "
                                                                  "nosuchfn"},
      {"AFTER INSERT ON t", "INSERT INTO log VALUES (1, 2, 3)",
       "INSERT INTO log VALUES (1, 2, 3): table log has 2 columns but 3 values were supplied"},
      // Each part is checked: a statement naming a table not made yet does not hide one that cannot run.
      {"AFTER INSERT ON t", "DELETE FROM later; INSERT INTO log VALUES (1, 2, 3)",
       "INSERT INTO log VALUES (1, 2, 3): table log has 2 columns but 3 values were supplied"},
      {"AFTER INSERT ON t", "INSERT INTO log SELECT * FROM t, log",
       "INSERT INTO log SELECT * FROM t, log: table log has 2 columns but 5 values were supplied"},
  };
  for (const auto& c : cases) {
    const std::string create =
        std::string("CREATE TRIGGER tr ") + c.event + " BEGIN " + c.body + "; END";
    const std::string error = std::string("Parse error: trigger tr cannot run ") + c.error;
    EXPECT_EQ(db.exec_error(create), error) << c.body;
    EXPECT_FALSE(db.schema()->has_trigger("tr"));
    // Stored by another program, the trigger is read and fails the writes it fires, naming itself.
    StatementDb other;
    other.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); CREATE TABLE log(what, x); CREATE TABLE later(k);"
                  "INSERT INTO t VALUES (1, 1, 1)");
    other.put_row("sqlite_schema", 100, {T("trigger"), T("tr"), T("t"), I(0), T(create)});
    other.reopen();
    const std::string write = std::string(c.event).starts_with("AFTER INSERT") ? "INSERT INTO t VALUES (2, 2, 2)"
                              : std::string(c.event).starts_with("AFTER DELETE") ? "DELETE FROM t"
                                                                                 : "UPDATE t SET a = 5";
    EXPECT_EQ(other.exec_error(write), error) << c.body;
    EXPECT_EQ(other.query("SELECT id, a FROM t NOT INDEXED"), "1|1") << c.body;
    EXPECT_EQ(other.check_integrity(), "ok");
  }
  // The table is written as before; triggers that run are made, WHEN and body subqueries among them.
  db.exec_ok("CREATE TRIGGER ok1 AFTER INSERT ON t WHEN (SELECT count(*) FROM log) < 2 BEGIN "
             "INSERT INTO log SELECT 'n', count(*) FROM log; UPDATE log SET x = (SELECT max(id) FROM t) "
             "WHERE what = 'n'; END");
  db.exec_ok("INSERT INTO t(a) VALUES (7); INSERT INTO t(a) VALUES (8); INSERT INTO t(a) VALUES (9)");
  EXPECT_EQ(db.query("SELECT what, x FROM log ORDER BY +x"), "'n'|2; 'n'|2");
  // A table the body writes dropped later: the writes that fire the trigger fail, naming it.
  db.exec_ok("CREATE TABLE gone(k); CREATE TRIGGER ok2 AFTER DELETE ON t BEGIN INSERT INTO gone VALUES (OLD.id); END;"
             "DROP TABLE gone");
  EXPECT_EQ(db.exec_error("DELETE FROM t WHERE id = 1"),
            "Parse error: trigger ok2 cannot run INSERT INTO gone VALUES (OLD.id): no such table: gone");
  EXPECT_EQ(db.query("SELECT count(*) FROM t NOT INDEXED"), "3");
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A trigger may be made before the table its WHEN clause or body reads or writes, or the column it names:
// it is stored, the writes that fire it fail naming it (and change nothing) until the name exists, and
// then they run it.
TEST_F(Logged, TriggersMadeBeforeWhatTheyName) {
  const struct {
    const char* event;
    const char* when;
    const char* body;
    const char* error;  // after "Parse error: trigger tr cannot run "
    const char* make;   // what makes the name
    const char* after;  // what the write then leaves
  } cases[] = {
      {"AFTER INSERT ON t", "", "INSERT INTO later(k) VALUES (NEW.a)",
       "INSERT INTO later (k) VALUES (NEW.a): no such table: later", "CREATE TABLE later(k)",
       "SELECT k FROM later NOT INDEXED"},
      {"AFTER INSERT ON t", "", "UPDATE log SET added = NEW.a",
       "UPDATE log SET added = NEW.a: column 'added' not found in table 'log'",
       "ALTER TABLE log ADD COLUMN added; INSERT INTO log VALUES ('w', 0, NULL)",
       "SELECT what, added FROM log NOT INDEXED"},
      {"AFTER INSERT ON t", "", "INSERT INTO log(what, x) SELECT 'n', k FROM later",
       "INSERT INTO log (what, x) SELECT 'n', k FROM later: Table later not found",
       "CREATE TABLE later(k); INSERT INTO later VALUES (5)", "SELECT what, x FROM log NOT INDEXED"},
      {"AFTER INSERT ON t", "WHEN EXISTS (SELECT * FROM later WHERE k = NEW.a)", "INSERT INTO log VALUES ('w', NEW.a)",
       "its WHEN clause: Table later not found", "CREATE TABLE later(k); INSERT INTO later VALUES (7)",
       "SELECT what, x FROM log NOT INDEXED"},
      {"BEFORE UPDATE OF a ON t", "", "UPDATE log SET x = 1 WHERE what IN (SELECT 1) OR EXISTS (SELECT * FROM nosuch)",
       "UPDATE log SET x = 1 WHERE what IN (SELECT 1) OR EXISTS (SELECT * FROM nosuch): Table nosuch not found",
       "CREATE TABLE nosuch(k); INSERT INTO log VALUES (1, 0)", "SELECT what, x FROM log NOT INDEXED"},
      // NEW and OLD of a column the table has not yet, in the body, its subqueries and the WHEN clause.
      {"AFTER INSERT ON t", "", "INSERT INTO log VALUES ('d', NEW.d)",
       "INSERT INTO log VALUES ('d', NEW.d): no such column: NEW.d", "ALTER TABLE t ADD COLUMN d DEFAULT 9",
       "SELECT what, x FROM log NOT INDEXED"},
      {"AFTER INSERT ON t", "", "INSERT INTO log SELECT 'd', (SELECT NEW.d + 1)",
       "INSERT INTO log SELECT 'd', (SELECT NEW.d + 1): no such column: NEW.d",
       "ALTER TABLE t ADD COLUMN d DEFAULT 9", "SELECT what, x FROM log NOT INDEXED"},
      {"BEFORE UPDATE OF a ON t", "WHEN OLD.d = 9 AND NEW.d = 9", "INSERT INTO log VALUES ('o', OLD.a)",
       "its WHEN clause: no such column: OLD.d", "ALTER TABLE t ADD COLUMN d DEFAULT 9",
       "SELECT what, x FROM log NOT INDEXED"},
  };
  const std::string expected_after[] = {"7", "'w'|7", "'n'|5", "'w'|7", "1|1", "'d'|9", "'d'|10", "'o'|1"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    StatementDb fresh;
    fresh.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); CREATE TABLE log(what, x);"
                  "INSERT INTO t VALUES (1, 1, 1)");
    fresh.exec_ok(std::string("CREATE TRIGGER tr ") + c.event + " " + c.when + " BEGIN " + c.body + "; END");
    EXPECT_TRUE(fresh.schema()->has_trigger("tr")) << c.body;
    const bool update = std::string(c.event).find("UPDATE") != std::string::npos;
    const std::string write = update ? "UPDATE t SET a = 7" : "INSERT INTO t(id, a, b) VALUES (2, 7, 7)";
    EXPECT_EQ(fresh.exec_error(write), std::string("Parse error: trigger tr cannot run ") + c.error) << c.body;
    EXPECT_EQ(fresh.query("SELECT id, a FROM t NOT INDEXED"), "1|1") << c.body;
    fresh.exec_ok(c.make);
    fresh.exec_ok(write);
    EXPECT_EQ(fresh.query("SELECT id, a FROM t NOT INDEXED ORDER BY id"), update ? "1|7" : "1|1; 2|7") << c.body;
    EXPECT_EQ(fresh.query(c.after), expected_after[i]) << c.body;
    EXPECT_EQ(fresh.check_integrity(), "ok");
  }
}

TEST_F(Logged, RaiseOutsideATriggerAndItsMessages) {
  EXPECT_EQ(db.exec_error("SELECT RAISE(ABORT, 'x')"), "Parse error: RAISE() may only be used within a "
                                                       "trigger-program");
  const struct {
    const char* raise;
    const char* error;
  } cases[] = {
      {"RAISE(FAIL, 42)", "Runtime error: 42"},
      {"RAISE(ROLLBACK, '')", "Runtime error: "},
      {"RAISE(ABORT, 'a' || 'b')", "Parse error: RAISE() error message must be a literal, got: 'a' || 'b'"},
      {"RAISE(ABORT, NEW.a)", "Parse error: RAISE() error message must be a literal, got: "},
  };
  for (const auto& c : cases) {
    // A message that is no literal is refused when the trigger is created; the others stop the row.
    StatementDb fresh;
    fresh.exec_ok("CREATE TABLE t(a)");
    std::string error =
        fresh.exec_error(std::string("CREATE TRIGGER r BEFORE INSERT ON t BEGIN SELECT ") + c.raise + "; END");
    if (error == "ok") error = fresh.exec_error("INSERT INTO t VALUES (1)");
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.raise;
    EXPECT_EQ(fresh.table_rows("t").size(), 0u);
  }
}

}  // namespace
}  // namespace quorl::core::testing

namespace quorl::core::testing {
namespace {

TEST_F(Logged, UpdateAndDeleteTriggersSeeOldAndNew) {
  db.exec_ok("CREATE INDEX t_a ON t(a);"
             "CREATE TRIGGER up AFTER UPDATE OF a ON t BEGIN INSERT INTO log VALUES ('up ' || OLD.a || '>' || "
             "NEW.a, NEW.id); END;"
             "CREATE TRIGGER up_b BEFORE UPDATE OF b ON t WHEN NEW.b = 'no' BEGIN SELECT RAISE(IGNORE); END;"
             "CREATE TRIGGER del BEFORE DELETE ON t BEGIN INSERT INTO log VALUES ('del', OLD.id); END;"
             "INSERT INTO t(a, b) VALUES (1, 'x'), (2, 'y'), (3, 'z')");
  db.exec_ok("UPDATE t SET a = a * 10 WHERE id <= 2; UPDATE t SET b = 'no'; UPDATE t SET \"B\" = 'w' WHERE id = 3");
  db.exec_ok("DELETE FROM t WHERE a > 10");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|10|'x'; 3|NULL|3|'w'");
  EXPECT_EQ(rows_text(db.table_rows("log")), "1|'up 1>10'|1; 2|'up 2>20'|2; 3|'del'|2");
  EXPECT_EQ(db.check_integrity(), "ok");
}

// RAISE(ABORT) undoes the whole statement; RAISE(FAIL) stops it keeping the rows it changed before.
TEST_F(Logged, ATriggerThatAbortsUndoesTheWholeStatementOneThatFailsKeepsEarlierRows) {
  db.exec_ok("CREATE TRIGGER no_big BEFORE UPDATE ON t WHEN NEW.a > 100 BEGIN SELECT RAISE(ABORT, 'too big'); END;"
             "CREATE TRIGGER keep BEFORE DELETE ON t WHEN OLD.b = 'keep' BEGIN SELECT RAISE(FAIL, 'kept'); END;"
             "INSERT INTO t(a, b) VALUES (1, 'x'), (50, 'y'), (200, 'keep')");
  db.exec_ok("BEGIN");
  EXPECT_EQ(db.exec_error("UPDATE t SET a = a * 3"), "Runtime error: too big");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|1|'x'; 2|NULL|50|'y'; 3|NULL|200|'keep'");
  EXPECT_EQ(db.exec_error("DELETE FROM t"), "Runtime error: kept");
  db.exec_ok("COMMIT");
  EXPECT_EQ(rows_text(db.table_rows("t")), "3|NULL|200|'keep'");
  db.exec_ok("UPDATE t SET a = 0 WHERE 0; DELETE FROM t WHERE 0");
}

}  // namespace
}  // namespace quorl::core::testing
