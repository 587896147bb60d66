// The statements through the engine API on a database file: a batch of rows inserted with bound
// parameters inside a transaction, read back after the file is closed and opened again; statements that
// fail leave the connection usable and the file unchanged; temporary tables and attached databases.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

struct FileDb : ::testing::Test {
  std::filesystem::path dir;
  std::shared_ptr<core::IoBackend> io = std::make_shared<core::FileIo>();
  std::shared_ptr<Database> db;
  std::shared_ptr<Connection> conn;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("quorl_statements_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    open();
  }
  void TearDown() override {
    conn.reset();
    db.reset();
    std::filesystem::remove_all(dir);
  }
  void open() {
    conn.reset();
    db.reset();
    auto opened = Database::open_file(io, (dir / "main.db").string());
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    db = *opened;
    auto c = db->connect();
    ASSERT_TRUE(c.ok());
    conn = *c;
  }
  // Every row of every statement of `sql` (split at each ';' unless `whole`), values in their text form,
  // or the first error.
  std::string run(std::string_view sql, bool whole = false) {
    std::string out;
    while (!sql.empty()) {
      auto s = conn->prepare(sql);
      if (!s.ok()) return s.error().to_string();
      for (;;) {
        auto r = (*s)->step();
        if (!r.ok()) return r.error().to_string();
        if (*r == StepResult::Busy) return EngineError::busy().to_string();
        if (*r != StepResult::Row) break;
        if (!out.empty()) out += "; ";
        for (std::size_t i = 0; i < (*s)->column_count(); ++i) {
          out += (i ? "|" : "") + (*s)->row_value(i).display_text();
        }
      }
      const std::size_t end = whole ? std::string_view::npos : sql.find(';');
      sql = end == std::string_view::npos ? std::string_view() : sql.substr(end + 1);
      while (!sql.empty() && (sql.front() == ' ' || sql.front() == '\n')) sql.remove_prefix(1);
    }
    return out;
  }
};

TEST_F(FileDb, ABatchOfBoundRowsSurvivesReopening) {
  ASSERT_EQ(run("CREATE TABLE unit(code INTEGER PRIMARY KEY, name TEXT NOT NULL, factor REAL, UNIQUE(name))"), "");
  ASSERT_EQ(run("BEGIN"), "");
  auto insert = conn->prepare("INSERT INTO unit(code, name, factor) VALUES (?, :name, ?3)");
  ASSERT_TRUE(insert.ok()) << insert.error().to_string();
  for (int i = 0; i < 500; ++i) {
    (*insert)->reset();
    (*insert)->bind_at(1, core::Value::integer(9000 + i));
    (*insert)->bind_at(2, core::Value::text("unit " + std::to_string(i)));
    (*insert)->bind_at(3, core::Value::text(std::to_string(i) + ".5"));
    auto r = (*insert)->step();
    ASSERT_TRUE(r.ok()) << r.error().to_string();
  }
  (*insert)->reset();
  ASSERT_EQ(run("COMMIT"), "");
  open();
  EXPECT_EQ(run("SELECT count(*), sum(factor), typeof(max(factor)) FROM unit"), "500|125000.0|real");
  EXPECT_EQ(run("SELECT code FROM unit WHERE name = 'unit 42'"), "9042");
  EXPECT_EQ(run("PRAGMA integrity_check"), "ok");
}

TEST_F(FileDb, AFailedStatementLeavesTheConnectionUsable) {
  ASSERT_EQ(run("CREATE TABLE t(a UNIQUE); INSERT INTO t VALUES (1)"), "");
  EXPECT_EQ(run("INSERT INTO t VALUES (2), (1)"), "Runtime error: UNIQUE constraint failed: t.a (19)");
  EXPECT_EQ(run("INSERT INTO t VALUES (3)"), "");
  EXPECT_EQ(run("BEGIN; INSERT INTO t VALUES (4)"), "");
  EXPECT_EQ(run("INSERT INTO t VALUES (5), (4)"), "Runtime error: UNIQUE constraint failed: t.a (19)");
  EXPECT_EQ(run("COMMIT"), "");
  open();
  EXPECT_EQ(run("SELECT a FROM t ORDER BY a"), "1; 3; 4");
  EXPECT_EQ(run("PRAGMA integrity_check"), "ok");
}

TEST_F(FileDb, TemporaryTablesAndAttachedDatabases) {
  EXPECT_EQ(run("CREATE TEMP TABLE scratch(x); INSERT INTO scratch VALUES (1), (2)"), "");
  EXPECT_EQ(run("SELECT sum(x) FROM scratch"), "3");
  EXPECT_EQ(run("SELECT count(*) FROM sqlite_schema"), "0");
  const std::string other = (dir / "other.db").string();
  EXPECT_EQ(run("ATTACH '" + other + "' AS aux"), "");
  EXPECT_EQ(run("CREATE TABLE aux.t(a); INSERT INTO aux.t VALUES (7)"), "");
  EXPECT_EQ(run("SELECT a FROM aux.t"), "7");
  EXPECT_EQ(run("DETACH aux"), "");
  EXPECT_EQ(run("ATTACH '" + other + "' AS again; SELECT a FROM again.t"), "7");
}

// A fresh connection has no attachment and no temporary database yet; qualified schema statements still
// know main and temp (the temporary database is made on first use) and refuse any other name.
TEST_F(FileDb, MainAndTempQualifiersWithoutAttachments) {
  EXPECT_EQ(run("CREATE TABLE MAIN.m(a); CREATE INDEX main.m_a ON m(a); INSERT INTO main.m VALUES (1)"), "");
  EXPECT_EQ(run("CREATE TABLE temp.t(x); CREATE TEMP TABLE temp.u(y); CREATE INDEX temp.t_x ON t(x)"), "");
  EXPECT_EQ(run("CREATE VIEW temp.v AS SELECT x FROM t"), "");
  EXPECT_EQ(run("CREATE TRIGGER temp.tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (new.x * 10); END", true), "");
  EXPECT_EQ(run("INSERT INTO temp.t VALUES (4); SELECT x FROM v; SELECT y FROM u"), "4; 40");
  EXPECT_EQ(run("SELECT type, name FROM temp.sqlite_schema ORDER BY name"),
            "table|t; index|t_x; trigger|tr; table|u; view|v");
  EXPECT_EQ(run("SELECT type, name FROM sqlite_schema ORDER BY name"), "table|m; index|m_a");
  EXPECT_EQ(run("CREATE INDEX temp.m_b ON m(a)"), "Parse error: table 'temp.m' does not exist.");
  EXPECT_EQ(run("DROP TABLE IF EXISTS temp.absent; DROP TABLE IF EXISTS main.absent"), "");
  EXPECT_EQ(run("CREATE TABLE aux.t(a)"), "Parse error: unknown database aux");
  open();
  EXPECT_EQ(run("SELECT a FROM m; SELECT count(*) FROM sqlite_schema WHERE name = 't'"), "1; 0");
}

// ADD and DROP COLUMN store the new definition in the schema table of the table's own database (they
// changed no row of main's and reported success), whether the table is named with its qualifier or not.
TEST_F(FileDb, AlterTableInTheTemporaryAndAnAttachedDatabase) {
  const std::string other = (dir / "other.db").string();
  ASSERT_EQ(run("ATTACH '" + other + "' AS \"Aux One\""), "");
  ASSERT_EQ(run("CREATE TABLE \"aux one\".t(id INTEGER PRIMARY KEY, a, b); INSERT INTO t VALUES (1, 'x', 2)"), "");
  EXPECT_EQ(run("ALTER TABLE \"aux one\".t ADD COLUMN c DEFAULT 5; ALTER TABLE t DROP COLUMN b"), "");
  EXPECT_EQ(run("SELECT sql FROM \"aux one\".sqlite_schema; SELECT * FROM t"),
            "CREATE TABLE t (id INTEGER PRIMARY KEY, a, c DEFAULT 5); 1|x|5");
  ASSERT_EQ(run("CREATE TEMP TABLE tt(a, b); INSERT INTO tt VALUES (1, 2)"), "");
  EXPECT_EQ(run("ALTER TABLE tt ADD COLUMN c DEFAULT 3; ALTER TABLE temp.tt DROP COLUMN a"), "");
  EXPECT_EQ(run("SELECT sql FROM temp.sqlite_schema; SELECT * FROM tt"), "CREATE TABLE tt (b, c DEFAULT 3); 2|3");
  EXPECT_EQ(run("SELECT count(*) FROM main.sqlite_schema"), "0");
  EXPECT_EQ(run("DETACH \"aux one\"; ATTACH '" + other + "' AS again; SELECT * FROM again.t; PRAGMA integrity_check"),
            "1|x|5; ok");
}

// Each database keeps its own sqlite_sequence: an AUTOINCREMENT table of the temporary or an attached
// database neither reads nor writes main's sequence rows, and the attached file carries its own.
TEST_F(FileDb, EveryDatabaseKeepsItsOwnSequence) {
  const std::string other = (dir / "other.db").string();
  ASSERT_EQ(run("ATTACH '" + other + "' AS aux"), "");
  ASSERT_EQ(run("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t(v) VALUES (1), (2)"), "");
  ASSERT_EQ(run("CREATE TEMP TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO temp.t(v) VALUES (3)"), "");
  ASSERT_EQ(run("CREATE TABLE aux.a(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO aux.a VALUES (30, 4)"), "");
  EXPECT_EQ(run("INSERT INTO aux.a(v) VALUES (5); DELETE FROM aux.a WHERE id = 31; INSERT INTO aux.a(v) VALUES (6)"),
            "");
  EXPECT_EQ(
      run("SELECT * FROM main.sqlite_sequence; SELECT * FROM temp.sqlite_sequence; SELECT * FROM aux.sqlite_sequence"),
      "t|2; t|1; a|32");
  EXPECT_EQ(run("DETACH aux; ATTACH '" + other + "' AS again; SELECT id FROM again.a; PRAGMA integrity_check"),
            "30; 32; ok");
}

// A temporary table that shadows a main table of the same name owns the plain name with its own
// indexes only: writing it must not touch the main table's index pages through the temporary file.
// ANALYZE counts the main database alone and refuses a named table or index of another database.
TEST_F(FileDb, AShadowingTemporaryTableKeepsToItsOwnIndexesAndAnalyzeToMain) {
  ASSERT_EQ(run("CREATE TABLE m(a); CREATE INDEX ma ON m(a); INSERT INTO m VALUES (1), (1), (2)"), "");
  ASSERT_EQ(run("CREATE TEMP TABLE m(y); CREATE TEMP TABLE other(z); INSERT INTO other VALUES (7)"), "");
  EXPECT_EQ(run("INSERT INTO m VALUES (9)"), "");
  EXPECT_EQ(run("SELECT y FROM temp.m; SELECT z FROM other; SELECT count(*) FROM main.m WHERE a = 1"), "9; 7; 2");
  EXPECT_EQ(run("CREATE INDEX temp.my ON m(y); ANALYZE"), "");
  EXPECT_EQ(run("SELECT tbl, idx, stat FROM main.sqlite_stat1 ORDER BY idx"), "m||3; m|ma|3 2");
  EXPECT_EQ(run("ANALYZE main.m; ANALYZE ma"), "");
  EXPECT_EQ(run("SELECT count(*) FROM main.sqlite_stat1"), "2");
  EXPECT_EQ(run("ANALYZE m"), "Parse error: ANALYZE of a table outside the main database is not supported: m");
  EXPECT_EQ(run("ANALYZE my"), "Parse error: ANALYZE of a table outside the main database is not supported: my");
  EXPECT_EQ(run("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
