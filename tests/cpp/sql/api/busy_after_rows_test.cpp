// A write with RETURNING refused as busy on its way (a trigger of the temporary database writes an attached
// file, for one row only, while another process holds that file's write lock) is refused at its first
// step, before it hands out any row, since it is done whole before its rows: it leaves nothing of its
// work, and stepped again once the lock is free it runs from its start and hands out each row once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"

namespace quorl {
namespace {

using testing::open_connection;
using testing::query_text;

struct Step {
  std::string row{};  // the row's first value, when the step gave a row
  std::string error{};
  bool busy = false;  // refused as busy, to be stepped again
  bool done = false;
};

Step step(Statement& s) {
  for (;;) {
    auto r = s.step();
    if (!r.ok()) return {.error = r.error().to_string()};
    if (*r == StepResult::IO) {
      if (auto io = s.run_once(); !io.ok()) return {.error = io.error().to_string()};
      continue;
    }
    if (*r == StepResult::Row) return {.row = s.row_value(0).display_text()};
    if (*r == StepResult::Busy) return {.busy = true};
    return {.done = true};
  }
}

TEST(BusyAfterRows, AWriteRefusedAsBusyIsRefusedBeforeItsFirstRow) {
  struct Case {
    const char* trigger;  // the temporary trigger that writes aux.log for row 2 alone
    const char* statement;
    const char* table_after;  // t once the statement ran whole
  };
  const std::vector<Case> cases = {
      {"AFTER INSERT ON main.t WHEN new.a = 2", "INSERT INTO t(a, b) VALUES (1, 'x'), (2, 'x'), (3, 'x') RETURNING a",
       "1|x,2|x,3|x,4|old,5|old,6|old"},
      {"AFTER UPDATE ON main.t WHEN new.a = 5", "UPDATE t SET b = 'new' RETURNING a", "4|new,5|new,6|new"},
      {"AFTER DELETE ON main.t WHEN old.a = 5", "DELETE FROM t RETURNING a", ""},
  };
  for (const Case& c : cases) {
    for (const bool in_transaction : {false, true}) {
      SCOPED_TRACE(std::string(c.statement) + (in_transaction ? " in BEGIN" : ""));
      testing::TempDir dir;
      const std::string aux = dir.file("aux.db");
      {
        auto maker = open_connection(aux);
        ASSERT_EQ(query_text(*maker, "CREATE TABLE log(x)"), "");
      }
      auto live = open_connection(dir.file("main.db"));
      for (const std::string& sql : std::vector<std::string>{
               "CREATE TABLE t(a INTEGER PRIMARY KEY, b)", "INSERT INTO t VALUES (4, 'old'), (5, 'old'), (6, 'old')",
            "ATTACH '" + aux + "' AS aux",
            "CREATE TEMP TRIGGER tr " + std::string(c.trigger) + " BEGIN INSERT INTO log VALUES ('tr'); END"}) {
        ASSERT_EQ(query_text(*live, sql), "") << sql;
      }
      const std::string before = query_text(*live, "SELECT group_concat(a || '|' || b) FROM t");
      testing::WriteLockHolder holder(aux, {"INSERT INTO log VALUES ('holder')"});
      if (in_transaction) {
        ASSERT_EQ(query_text(*live, "BEGIN"), "");
      }
      auto prepared = live->prepare(c.statement);
      ASSERT_TRUE(prepared.ok()) << prepared.error().to_string();
      std::unique_ptr<Statement> statement = std::move(*prepared);
      Statement& s = *statement;

      // Refused before any row: nothing of it stays, and the connection stands as it stood.
      const Step first = step(s);
      ASSERT_TRUE(first.busy) << first.row << first.error;
      EXPECT_EQ(query_text(*live, "SELECT group_concat(a || '|' || b) FROM t"), before);
      EXPECT_EQ(live->auto_commit, !in_transaction);

      // Stepped again as a caller steps a busy statement, with the lock free, it runs whole.
      EXPECT_EQ(holder.release(), 0);
      std::vector<std::string> rows;
      Step last;
      for (last = step(s); !last.done && last.error.empty() && !last.busy; last = step(s)) {
        EXPECT_EQ(std::count(rows.begin(), rows.end(), last.row), 0) << "row " << last.row << " again";
        rows.push_back(last.row);
      }
      EXPECT_TRUE(last.done) << last.error;
      EXPECT_EQ(rows.size(), 3u);
      statement.reset();
      if (in_transaction) {
        EXPECT_EQ(query_text(*live, "COMMIT"), "");
      }
      EXPECT_EQ(query_text(*live, "SELECT group_concat(a || '|' || b) FROM t"), c.table_after);
      EXPECT_EQ(query_text(*live, "SELECT group_concat(x) FROM aux.log"), "holder,tr");
      EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok");
      EXPECT_EQ(query_text(*live, "PRAGMA aux.integrity_check"), "ok");
    }
  }
}

}  // namespace
}  // namespace quorl
