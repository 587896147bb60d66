// The shell's statement runner when another connection changes the schema between a statement's
// translation and its run: the statement is translated again and answers for the schema as it now is.
#include "statement_runner.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sql/core/api/database.hpp"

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

}  // namespace
}  // namespace quorl::shell
