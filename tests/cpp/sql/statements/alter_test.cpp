// ALTER TABLE: renames through every schema row, and ADD and DROP COLUMN editing the stored definition so
// that every clause the user wrote survives, read back after reopening the file.
#include "statement_fixture.hpp"

namespace quorl::core::testing {
namespace {

struct Altered : ::testing::Test {
  StatementDb db;
  void SetUp() override {
    db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, \"Name\" TEXT NOT NULL COLLATE NOCASE, b REAL CHECK (b > 0),"
               " c TEXT, UNIQUE (c)) STRICT;"
               "CREATE INDEX t_name ON t(name); INSERT INTO t VALUES (1, 'x', 1.5, 'p'), (2, 'Y', 2.5, 'q')");
  }
  std::string table_sql() { return db.query("SELECT sql FROM sqlite_schema WHERE name = 't'"); }
};

TEST_F(Altered, AddColumnKeepsEveryClause) {
  db.exec_ok("ALTER TABLE t ADD COLUMN d INTEGER DEFAULT 7");
  db.exec_ok("ALTER TABLE t ADD e TEXT DEFAULT 'it''s'");
  EXPECT_EQ(
      table_sql(),
      "'CREATE TABLE t (id INTEGER PRIMARY KEY, \"Name\" TEXT NOT NULL COLLATE NOCASE, b REAL CHECK (b > 0), c TEXT, "
      "d INTEGER DEFAULT 7, e TEXT DEFAULT 'it''s', UNIQUE (c)) STRICT'");
  db.reopen();
  EXPECT_EQ(db.query("SELECT id, d, e FROM t WHERE name = 'y'"), "2|7|'it's'");
  EXPECT_TRUE(db.schema()->get_btree_table("t")->is_strict);
  db.exec_ok("INSERT INTO t(id, name, b, c, d) VALUES (3, 'z', 1, 'r', 9)");
  EXPECT_EQ(db.query("SELECT d, e FROM t ORDER BY id"), "7|'it's'; 7|'it's'; 9|'it's'");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST_F(Altered, AddColumnRefusals) {
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"ALTER TABLE t ADD COLUMN d TEXT DEFAULT CURRENT_TIMESTAMP",
       "Runtime error: Cannot add a column with non-constant default"},
      {"ALTER TABLE t ADD COLUMN d INTEGER DEFAULT (5 + 1)",
       "Runtime error: Cannot add a column with non-constant default"},
      {"ALTER TABLE t ADD COLUMN d TEXT NOT NULL",
       "Runtime error: Cannot add a NOT NULL column with default value NULL"},
      {"ALTER TABLE t ADD COLUMN NAME", "Parse error: duplicate column name: name"},
      {"ALTER TABLE t ADD COLUMN d PRIMARY KEY", "Parse error: Cannot add a PRIMARY KEY column"},
      {"ALTER TABLE nosuch ADD COLUMN d", "Parse error: no such table: nosuch"},
      {"ALTER TABLE sqlite_schema ADD COLUMN d", "Parse error: table sqlite_schema may not be altered"},
  };
  for (const auto& c : cases) {
    const std::string error = db.exec_error(c.sql);
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.sql;
  }
}

TEST_F(Altered, DropColumnRewritesEveryRow) {
  db.exec_ok("ALTER TABLE t ADD COLUMN d TEXT DEFAULT 'dd'; INSERT INTO t VALUES (3, 'z', 3.5, 'r', 'own');"
             "ALTER TABLE t DROP COLUMN b");
  EXPECT_EQ(
      table_sql(),
      "'CREATE TABLE t (id INTEGER PRIMARY KEY, \"Name\" TEXT NOT NULL COLLATE NOCASE, c TEXT, d TEXT DEFAULT 'dd', "
      "UNIQUE (c)) STRICT'");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|'x'|'p'|'dd'; 2|NULL|'Y'|'q'|'dd'; 3|NULL|'z'|'r'|'own'");
  db.reopen();
  EXPECT_EQ(db.query("SELECT id, c FROM t WHERE name = 'Z'"), "3|'r'");
  EXPECT_EQ(db.check_integrity(), "ok");
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"ALTER TABLE t DROP COLUMN id", "Parse error: cannot drop column \"id\": PRIMARY KEY"},
      {"ALTER TABLE t DROP COLUMN c", "Parse error: cannot drop column \"c\": UNIQUE"},
      {"ALTER TABLE t DROP COLUMN name", "Parse error: cannot drop column \"name\": indexed by t_name"},
      {"ALTER TABLE t DROP COLUMN nosuch", "Parse error: no such column: \"nosuch\""},
  };
  for (const auto& c : cases) EXPECT_EQ(db.exec_error(c.sql), c.error) << c.sql;
  db.exec_ok("CREATE TABLE one(a); CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID");
  EXPECT_EQ(db.exec_error("ALTER TABLE one DROP COLUMN a"),
            "Parse error: cannot drop column \"a\": no other columns exist");
  EXPECT_EQ(db.exec_error("ALTER TABLE w DROP COLUMN k"), "Parse error: cannot drop column \"k\": PRIMARY KEY");
  // A name with a quote in it cannot break the generated statement.
  db.exec_ok("CREATE TABLE \"it's\"(a, b); INSERT INTO \"it's\" VALUES (1, 2); ALTER TABLE \"it's\" DROP COLUMN b");
  EXPECT_EQ(rows_text(db.table_rows("it's")), "1|1");
}

// A CHECK that names a column keeps it: dropping it would leave the table's definition naming a column
// that is gone (every later write would fail). A column's own CHECK goes with it.
TEST_F(Altered, DropColumnKeepsColumnsThatAChecksNames) {
  db.exec_ok("CREATE TABLE k(a CHECK (a > 0), b CHECK (b > a), c, d CHECK (d > 0), CHECK (c < 10))");
  EXPECT_EQ(db.exec_error("ALTER TABLE k DROP COLUMN a"),
            "Parse error: cannot drop column \"a\": used by CHECK constraint b > a");
  EXPECT_EQ(db.exec_error("ALTER TABLE k DROP COLUMN c"),
            "Parse error: cannot drop column \"c\": used by CHECK constraint c < 10");
  db.exec_ok("ALTER TABLE k DROP COLUMN d; ALTER TABLE k DROP COLUMN b; INSERT INTO k VALUES (1, 2)");
  EXPECT_EQ(db.exec_error("INSERT INTO k VALUES (-1, 2)"), "Runtime error: CHECK constraint failed: a > 0 (19)");
  EXPECT_EQ(db.query("SELECT sql FROM sqlite_schema WHERE name = 'k'"),
            "'CREATE TABLE k (a CHECK (a > 0), c, CHECK (c < 10))'");
}

// A column named by the table's key constraints is renamed in them too, so the definition loads again (it
// named a missing column and the whole database stopped opening); a CHECK that names it follows it too.
TEST_F(Altered, RenameColumnFollowsIntoKeyConstraints) {
  db.exec_ok("CREATE TABLE k(a, b, c CHECK (c > 0), UNIQUE(a, b), PRIMARY KEY(b)); INSERT INTO k VALUES (1, 2, 3)");
  db.exec_ok("ALTER TABLE k RENAME COLUMN a TO x; ALTER TABLE k RENAME COLUMN b TO y");
  db.exec_ok("ALTER TABLE k RENAME COLUMN c TO z");
  EXPECT_EQ(db.query("SELECT sql FROM sqlite_schema WHERE name = 'k'"),
            "'CREATE TABLE k (x, y, z CHECK (z > 0), UNIQUE (x, y), PRIMARY KEY (y))'");
  db.reopen();
  EXPECT_EQ(db.exec_error("INSERT INTO k VALUES (5, 6, 0)"), "Runtime error: CHECK constraint failed: z > 0 (19)");
  EXPECT_EQ(db.exec_error("INSERT INTO k VALUES (1, 2, 4)"), "Runtime error: UNIQUE constraint failed: k.y (19)");
  db.exec_ok("INSERT INTO k VALUES (1, 3, 4)");
  EXPECT_EQ(db.query("SELECT x, y FROM k WHERE y = 3"), "1|3");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST_F(Altered, Renames) {
  db.exec_ok("CREATE TABLE other(x); CREATE VIEW v AS SELECT 1");
  EXPECT_EQ(db.exec_error("ALTER TABLE t RENAME TO other"),
            "Parse error: there is already another table or index with this name: other");
  EXPECT_EQ(db.exec_error("ALTER TABLE t RENAME TO v"),
            "Parse error: there is already another table or index with this name: v");
  EXPECT_EQ(db.exec_error("ALTER TABLE v RENAME TO w"), "Parse error: no such table: v");
  EXPECT_EQ(db.exec_error("ALTER TABLE t RENAME COLUMN c TO name"), "Parse error: duplicate column name: \"name\"");
  EXPECT_EQ(db.exec_error("ALTER TABLE t RENAME COLUMN zz TO y"), "Parse error: no such column: \"zz\"");
  db.exec_ok("ALTER TABLE t RENAME COLUMN name TO label; ALTER TABLE t RENAME TO renamed");
  db.reopen();
  EXPECT_EQ(db.schema()->get_table("t"), nullptr);
  EXPECT_EQ(db.query("SELECT id FROM renamed WHERE label = 'X'"), "1");
  EXPECT_EQ(db.schema()->get_indices("renamed").size(), 2u);
  EXPECT_EQ(db.check_integrity(), "ok");
}

// The table is named in any letter case or quoting; every row of it follows (the rename was a silent
// no-op when the spelling differed from the declaration), and its trigger keeps firing under the new name.
TEST_F(Altered, RenamesFindTheTableHoweverItIsSpelledAndTakeItsTriggers) {
  db.exec_ok("CREATE TABLE \"Mixed Case\"(a UNIQUE, b); CREATE INDEX mb ON \"Mixed Case\"(b); CREATE TABLE log(x)");
  db.exec_ok("CREATE TRIGGER tr AFTER INSERT ON [mixed case] BEGIN INSERT INTO log VALUES (new.a); END");
  db.exec_ok("ALTER TABLE [MIXED CASE] RENAME TO moved; ALTER TABLE MOVED RENAME COLUMN B TO bb");
  EXPECT_EQ(rows_text(db.schema_rows()).find("Mixed"), std::string::npos) << rows_text(db.schema_rows());
  EXPECT_EQ(db.query("SELECT name, tbl_name FROM sqlite_schema WHERE tbl_name = 'moved' ORDER BY name"),
            "'mb'|'moved'; 'moved'|'moved'; 'sqlite_autoindex_moved_1'|'moved'; 'tr'|'moved'");
  db.reopen();
  db.exec_ok("INSERT INTO moved(a, bb) VALUES (1, 2)");
  EXPECT_EQ(db.query("SELECT x FROM log; SELECT a FROM moved WHERE bb = 2"), "1; 1");
  EXPECT_EQ(db.check_integrity(), "ok");
}

}  // namespace
}  // namespace quorl::core::testing
