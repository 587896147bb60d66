// The shell's statement runner when another connection or process changes the schema between a
// statement's translation and its run: the statement is translated again and answers for the schema as
// it now is, however often the other process changes it meanwhile.
#include "statement_runner.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../api/child_process.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl::shell {
namespace {

// What run_prepared prints and its error text ("" for none).
struct Ran {
  std::string out;
  std::string error;
};

Ran run_captured(Connection& connection, std::string_view sql, EngineResult<std::unique_ptr<Statement>> prepared) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  auto error = run_prepared(connection, sql, std::move(prepared), out);
  std::fclose(out);
  Ran r{std::string(buffer, size), error.value_or("")};
  std::free(buffer);
  return r;
}

void exec(Connection& connection, std::string_view sql) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  auto error = run_statement(connection, sql, sink);
  std::fclose(sink);
  ASSERT_FALSE(error) << sql << ": " << *error;
}

TEST(StatementRunner, TranslatesAgainAStatementWhoseSchemaChangedBeforeItRan) {
  struct Case {
    const char* change;  // run by the other connection after the statement was prepared
    const char* sql;
    const char* out;
    const char* error;
    const char* after;  // read back afterwards by the first connection
    const char* after_out;
  };
  const Case cases[] = {
      // The row read with the column added since, its value the column's default.
      {"ALTER TABLE t ADD COLUMN y DEFAULT 7", "SELECT * FROM t", "1|7\n", "", "SELECT count(*) FROM t", "1\n"},
      // The row written into the index made since: the index then reads both rows.
      {"CREATE INDEX tx ON t(x)", "INSERT INTO t VALUES (2)", "", "", "SELECT x FROM t INDEXED BY tx ORDER BY x",
       "1\n2\n"},
      // The table is gone: the statement fails as one translated now does.
      {"DROP TABLE t", "SELECT * FROM t", "", "Parse error: Table t not found", "SELECT count(*) FROM sqlite_schema",
       "0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    auto db = *Database::open_memory();
    auto first = *db->connect();
    auto other = *db->connect();
    exec(*first, "CREATE TABLE t(x)");
    exec(*first, "INSERT INTO t VALUES (1)");
    auto stale = first->query(c.sql);
    auto prepared = first->query(c.sql);
    ASSERT_TRUE(stale.ok() && prepared.ok());
    exec(*other, c.change);
    // What the engine answers a statement translated before the change.
    auto refused = (*stale)->step();
    ASSERT_FALSE(refused.ok());
    ASSERT_EQ(refused.error().kind(), EngineError::Kind::SchemaChanged);
    (*stale) = nullptr;
    const Ran r = run_captured(*first, c.sql, std::move(prepared));
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(run_captured(*first, c.after, first->query(c.after)).out, c.after_out);
  }
}


// A fresh process's first statement beside another process that changes the schema over and over: before
// each of the fresh process's first ten snapshots the other commits a schema change (a fault place the test
// arms holds the snapshot until it has), so the statement's translation is out of date at its run several
// times in a row. The shell translates it again each time and answers; every change is in the file, and
// the file stays whole.
TEST(StatementRunner, AFreshProcessAnswersBesideAnotherProcessChangingTheSchema) {
  testing::TempDir dir;
  testing::ChildrenReaper children;
  const std::string path = dir.file("a.db");
  {
    auto c = testing::open_connection(path);
    exec(*c, "CREATE TABLE t(x)");
    exec(*c, "INSERT INTO t VALUES (1), (2), (3)");
  }
  testing::Pipe go, done;
  const pid_t changer = children.add(testing::spawn([&] {
    auto c = testing::open_connection(path);
    for (int turn = 0;; ++turn) {
      if (go.wait_number() < 0) return 0;
      std::FILE* sink = std::fopen("/dev/null", "w");
      auto error = run_statement(*c, turn % 2 == 0 ? "CREATE INDEX i ON t(x)" : "DROP INDEX i", sink);
      std::fclose(sink);
      if (error) return testing::failed(2, "schema change: " + *error);
      done.send_number(1);
    }
  }));
  const pid_t fresh = children.add(testing::spawn([&] {
    int snapshots = 0;
    core::arm_fault_point("snapshot.beginning", [&] {
      if (snapshots++ >= 10) return;
      go.send_number(1);
      (void)done.wait_number();
    });
    auto c = testing::open_connection(path);
    const Ran r = run_captured(*c, "SELECT count(*) FROM t", c->query("SELECT count(*) FROM t"));
    core::disarm_fault_point();
    go.send_number(-1);
    if (snapshots < 10) return testing::failed(2, "the other process changed the schema too few times");
    if (r.out != "3\n" || !r.error.empty()) return testing::failed(3, "answered " + r.out + r.error);
    // Ten changes, each reported done: the index was made and dropped five times.
    const char* const kIndexes = "SELECT count(*) FROM sqlite_schema WHERE name = 'i'";
    if (run_captured(*c, kIndexes, c->query(kIndexes)).out != "0\n") return testing::failed(4, "an index is left");
    return run_captured(*c, "PRAGMA integrity_check", c->query("PRAGMA integrity_check")).out == "ok\n" ? 0 : 5;
  }));
  EXPECT_EQ(testing::exit_status(fresh), 0);
  EXPECT_EQ(testing::exit_status(changer), 0);
}

}  // namespace
}  // namespace quorl::shell
