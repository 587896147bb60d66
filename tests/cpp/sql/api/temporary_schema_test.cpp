// Schema changes of the temporary database beside statements prepared before them: a statement stops with
// "database schema has changed", or runs by the temporary schema as it stands (a temporary trigger on a
// main table made since fires); it never reads a temporary table at a root it no longer has, nor a
// temporary database that was taken away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::memory_connection;
using testing::query_text;
using testing::rows_of;

TEST(TemporarySchema, AStatementPreparedBeforeATemporarySchemaChangeKeepsToIt) {
  struct Case {
    const char* what;
    const char* statement;
    std::vector<std::string> then;
    // What shows once the statement ran by the schema as it stands.
    const char* check;
    const char* checked;
  };
  const std::vector<Case> cases = {
      {"a temporary table made again at another root",
       "SELECT x FROM temp.d",
       {"DROP TABLE temp.d", "CREATE TEMP TABLE e(y)", "INSERT INTO e VALUES ('row of e')", "CREATE TEMP TABLE d(x)",
        "INSERT INTO d VALUES ('new d')"},
       nullptr,
       nullptr},
      {"a temporary trigger on the main table",
       "INSERT INTO main.t VALUES (7)",
       {"CREATE TEMP TRIGGER tr AFTER INSERT ON main.t BEGIN INSERT INTO d VALUES ('fired ' || new.a); END"},
       "SELECT group_concat(x) FROM temp.d",
       "old d,fired 7"},
      {"a temporary trigger on the main table dropped",
       "INSERT INTO main.t VALUES (8)",
       {"DROP TRIGGER temp.kept"},
       "SELECT group_concat(x) FROM temp.d",
       "old d"},
      // (The temporary database itself cannot be taken away: DETACH refuses it under every name.)
  };
  const std::string schema_changed = EngineError(EngineError::Kind::SchemaChanged).to_string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto live = memory_connection();
    for (const char* sql :
         {"CREATE TABLE t(a)", "INSERT INTO t VALUES (1)", "CREATE TEMP TABLE d(x)", "INSERT INTO d VALUES ('old d')",
          "CREATE TABLE main.log(a)",
          "CREATE TEMP TRIGGER kept AFTER INSERT ON main.t BEGIN INSERT INTO log VALUES (new.a); END"}) {
      ASSERT_EQ(query_text(*live, sql), "") << sql;
    }
    auto prepared = live->prepare(c.statement);
    ASSERT_TRUE(prepared.ok()) << prepared.error().to_string();
    std::unique_ptr<Statement> stale = std::move(*prepared);
    for (const std::string& sql : c.then) ASSERT_EQ(query_text(*live, sql), "") << sql;
    auto rows = rows_of(*stale);
    if (!rows.ok()) {
      EXPECT_EQ(rows.error().to_string(), schema_changed);
    } else {
      // Run on, it ran by the schema as it stands: a fresh statement of the same text gives the same.
      const std::string fresh = query_text(*live, c.statement);
      std::string got;
      for (const std::string& row : *rows) got += (got.empty() ? "" : "\n") + row;
      if (c.check) {
        EXPECT_EQ(query_text(*live, c.check), c.checked);
      } else {
        EXPECT_EQ(got, fresh);
      }
    }
    stale.reset();
    EXPECT_TRUE(live->auto_commit);
    EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace quorl
