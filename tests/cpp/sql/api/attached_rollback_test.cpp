// A failed statement inside a transaction, ROLLBACK TO and ROLLBACK undo the work of every database the
// statement or the savepoint touched: the temporary database and attached ones, in memory or in a file,
// as well as main. Each case runs its statements (some of which fail, as the case means them to) on a
// table u(y UNIQUE) in the database under test, then reads u back; a file-backed database is also read
// back through a new connection, which sees only what was committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::memory_connection;
using testing::query_text;

struct Case {
  const char* what;
  std::vector<std::string> statements;  // "{db}" stands for the database under test
  const char* rows;                     // the values of u in order, comma-separated
  const char* main_rows = "";           // the values of main.m in order
};

std::string in_db(std::string sql, const std::string& db) {
  for (std::size_t at = sql.find("{db}"); at != std::string::npos; at = sql.find("{db}", at)) sql.replace(at, 4, db);
  return sql;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a failed statement in a transaction leaves no row of its own",
       {"BEGIN", "INSERT INTO {db}.u VALUES (1)", "INSERT INTO {db}.u VALUES (10), (10)", "COMMIT"},
       "1"},
      {"a failed statement writing the first time in a transaction",
       {"BEGIN", "INSERT INTO main.m VALUES (1)", "INSERT INTO {db}.u VALUES (10), (11), (10)", "COMMIT"},
       "",
       "1"},
      {"a failed statement outside a transaction", {"INSERT INTO {db}.u VALUES (10), (10)"}, ""},
      {"ROLLBACK TO a savepoint the database wrote after",
       {"BEGIN", "INSERT INTO {db}.u VALUES (1)", "SAVEPOINT s", "INSERT INTO {db}.u VALUES (7)", "ROLLBACK TO s",
        "INSERT INTO {db}.u VALUES (3)", "COMMIT"},
       "1,3"},
      {"ROLLBACK TO a savepoint opened before the database wrote",
       {"BEGIN", "INSERT INTO main.m VALUES (1)", "SAVEPOINT s", "INSERT INTO {db}.u VALUES (5)",
        "INSERT INTO main.m VALUES (2)", "ROLLBACK TO s", "COMMIT"},
       "",
       "1"},
      {"SAVEPOINT as the transaction, rolled back to and released",
       {"SAVEPOINT s", "INSERT INTO {db}.u VALUES (7)", "ROLLBACK TO s", "RELEASE s"},
       ""},
      {"nested savepoints keep what the inner release kept",
       {"SAVEPOINT a", "INSERT INTO {db}.u VALUES (1)", "SAVEPOINT b", "INSERT INTO {db}.u VALUES (2)", "RELEASE b",
        "SAVEPOINT c", "INSERT INTO {db}.u VALUES (3)", "ROLLBACK TO c", "RELEASE a"},
       "1,2"},
      {"a failed statement inside a savepoint, then the savepoint kept",
       {"SAVEPOINT a", "INSERT INTO {db}.u VALUES (4)", "INSERT INTO {db}.u VALUES (5), (4)", "RELEASE a"},
       "4"},
      // The trigger's bare u is the database's own: main has none.
      {"a statement that writes two databases (through a trigger) and fails undoes both",
       {"CREATE TEMP TRIGGER mt AFTER INSERT ON main.m BEGIN INSERT INTO u VALUES (NEW.x); END", "BEGIN",
        "INSERT INTO main.m VALUES (1)", "INSERT INTO main.m VALUES (8), (9), (8)", "COMMIT"},
       "1",
       "1"},
      {"ROLLBACK undoes both databases",
       {"BEGIN", "INSERT INTO {db}.u VALUES (1)", "INSERT INTO main.m VALUES (1)", "ROLLBACK"},
       ""},
      {"a table created after the savepoint is gone after ROLLBACK TO",
       {"BEGIN", "INSERT INTO {db}.u VALUES (2)", "SAVEPOINT s", "CREATE TABLE {db}.gone(a)",
        "INSERT INTO {db}.gone VALUES (1)", "ROLLBACK TO s",
        "INSERT INTO {db}.u SELECT count(*) + 40 FROM {db}.sqlite_schema WHERE name = 'gone'", "COMMIT"},
       "2,40"},
  };
  return all;
}

std::string values_of(Connection& c, const std::string& table) {
  std::string out = query_text(c, "SELECT group_concat(v, ',') FROM (SELECT y AS v FROM " + table + " ORDER BY y)");
  return out;
}

std::string main_values(Connection& c) {
  return query_text(c, "SELECT group_concat(x, ',') FROM (SELECT x FROM main.m ORDER BY x)");
}

// Runs every case on a fresh connection whose database under test `db` is made by `attach`.
void run_cases(const char* kind, const std::string& db, const std::function<std::string(Connection&)>& attach,
               const std::function<std::string()>& file_rows = nullptr) {
  for (const Case& c : cases()) {
    auto conn = memory_connection();
    ASSERT_EQ(attach(*conn), "") << kind;
    ASSERT_EQ(query_text(*conn, in_db("CREATE TABLE {db}.u(y UNIQUE)", db)), "") << kind;
    ASSERT_EQ(query_text(*conn, "CREATE TABLE main.m(x UNIQUE)"), "") << kind;
    for (const std::string& s : c.statements) (void)query_text(*conn, in_db(s, db));
    EXPECT_EQ(values_of(*conn, db + ".u"), c.rows) << kind << ": " << c.what;
    EXPECT_EQ(main_values(*conn), c.main_rows) << kind << ": " << c.what;
    EXPECT_EQ(query_text(*conn, in_db("SELECT count(*) FROM {db}.sqlite_schema WHERE name = 'gone'", db)), "0")
        << kind << ": " << c.what;
    EXPECT_EQ(query_text(*conn, "PRAGMA integrity_check"), "ok") << kind << ": " << c.what;
    if (file_rows) {
      conn.reset();
      EXPECT_EQ(file_rows(), c.rows) << kind << " (the file read again): " << c.what;
    }
  }
}

TEST(AttachedRollback, TemporaryDatabase) {
  run_cases("temp", "temp", [](Connection&) { return std::string(); });
}

TEST(AttachedRollback, AttachedDatabaseInMemory) {
  run_cases("aux in memory", "aux", [](Connection& c) { return query_text(c, "ATTACH ':memory:' AS aux"); });
}

TEST(AttachedRollback, AttachedDatabaseFile) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorl-attached-rollback-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "aux.db").string();
  auto attach = [&](Connection& c) {
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    return query_text(c, "ATTACH '" + path + "' AS aux");
  };
  auto file_rows = [&] {
    auto reader = memory_connection();
    (void)query_text(*reader, "ATTACH '" + path + "' AS aux");
    return values_of(*reader, "aux.u");
  };
  run_cases("aux file", "aux", attach, file_rows);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorl
