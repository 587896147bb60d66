// Rows a write keeps on the side (a view's rows, a common table expression's, a FROM-clause subquery's)
// while it fires a trigger that could write the table they come from are read again only once that table
// has been written: a trigger that matches no row of it, or writes another table, leaves them kept, and
// one that writes a row of it (even with the values it holds) has them read again at the next use. The
// rows' query calls tally(v), which counts its calls: the calls over the rows of g tell how many times the
// rows were read. Each statement's answers match the direct read of g.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/ext/registration.hpp"

namespace quorl {
namespace {

using core::ExtensionApi;
using core::ExtValue;
using core::ExtValueType;
using core::ResultCode;

std::int64_t g_tally_calls = 0;

extern "C" ExtValue tally_fn(std::int32_t argc, const ExtValue* argv) {
  ++g_tally_calls;
  return argc == 1 && argv[0].type() == ExtValueType::Integer ? ExtValue::integer(argv[0].value.integer)
                                                              : ExtValue::null();
}

extern "C" std::int32_t register_tally(const ExtensionApi* api) {
  return api->register_scalar_function(api->ctx, "tally", tally_fn) == ResultCode::OK ? 0 : 1;
}

constexpr std::int64_t kRowsOfG = 12;
constexpr std::int64_t kRowsOfA = 6;

const char* const kSetup[] = {
    "CREATE TABLE g(id INTEGER PRIMARY KEY, g INTEGER, v INTEGER)",
    "INSERT INTO g VALUES (1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 0, 4), (5, 1, 5), (6, 2, 6), (7, 3, 7), (8, 0, 8), "
    "(9, 1, 9), (10, 2, 10), (11, 3, 11), (12, 0, 12)",
    "CREATE VIEW vg AS SELECT g, sum(tally(v)) s FROM g GROUP BY g",
    "CREATE TABLE a(id INTEGER PRIMARY KEY, y INTEGER, x INTEGER)",
    "INSERT INTO a VALUES (1, 1, 0), (2, 2, 0), (3, 3, 0), (4, 0, 0), (5, 1, 0), (6, 2, 0)",
    "CREATE TABLE c(id INTEGER, s INTEGER)",
    "CREATE TABLE log(n INTEGER)",
};

struct Reader {
  const char* statement;
  const char* trigger_on;  // the table whose trigger the statement fires, and the event
  const char* answers;     // the statement's answers, to compare with the direct read of g
};

const Reader kReaders[] = {
    {"INSERT INTO c SELECT a.id, vg.s FROM a JOIN vg ON vg.g = a.y", "AFTER INSERT ON c",
     "SELECT group_concat(s) FROM (SELECT s FROM c NOT INDEXED ORDER BY id)"},
    {"WITH m AS (SELECT g, sum(tally(v)) s FROM g GROUP BY g) INSERT INTO c SELECT a.id, m.s FROM a JOIN m "
     "ON m.g = a.y",
     "AFTER INSERT ON c", "SELECT group_concat(s) FROM (SELECT s FROM c NOT INDEXED ORDER BY id)"},
    {"UPDATE a SET x = (SELECT s FROM vg WHERE vg.g = a.y)", "AFTER UPDATE ON a",
     "SELECT group_concat(x) FROM (SELECT x FROM a NOT INDEXED ORDER BY id)"},
    {"UPDATE a SET x = (SELECT s FROM (SELECT g, sum(tally(v)) s FROM g GROUP BY g) m WHERE m.g = a.y)",
     "AFTER UPDATE ON a", "SELECT group_concat(x) FROM (SELECT x FROM a NOT INDEXED ORDER BY id)"},
};

// What the answers are when g holds what it held at the start: each row of a's group total.
constexpr const char* kDirect =
    "SELECT group_concat((SELECT sum(v) FROM g NOT INDEXED WHERE g.g = a.y)) FROM (SELECT y FROM a ORDER BY id) a";

struct Trigger {
  const char* body;
  // How many times the rows are read: once, or (-1) at every row of a the statement reads them for.
  std::int64_t reads;
};

const Trigger kTriggers[] = {
    {"UPDATE g SET v = v WHERE id = -1", 1},
    {"INSERT INTO log VALUES (1)", 1},
    {"UPDATE g SET v = v WHERE id = -1; INSERT INTO log VALUES (1); DELETE FROM g WHERE id < 0", 1},
};

class KeptRowsReads : public ::testing::Test {
 protected:
  std::shared_ptr<Connection> fresh(const std::string& trigger) {
    static const core::BuiltinExtension kTally[] = {{register_tally, "Failed to register tally"}};
    auto c = testing::connect(Database::open_memory(), kTally);
    for (const char* sql : kSetup) EXPECT_EQ(testing::query_text(*c, sql), "") << sql;
    EXPECT_EQ(testing::query_text(*c, trigger), "") << trigger;
    return c;
  }

  // How many times the statement read g's rows through tally(v).
  std::int64_t reads_of(Connection& c, const std::string& statement) {
    g_tally_calls = 0;
    const std::string out = testing::query_text(c, statement);
    EXPECT_EQ(out.rfind("error", 0), std::string::npos) << statement << ": " << out;
    return g_tally_calls;
  }
};

TEST_F(KeptRowsReads, ATriggerThatLeavesTheTableAloneLeavesTheRowsKept) {
  for (const Reader& r : kReaders) {
    for (const Trigger& t : kTriggers) {
      const std::string trigger = std::string("CREATE TRIGGER tr ") + r.trigger_on + " BEGIN " + t.body + "; END";
      auto c = fresh(trigger);
      const std::string direct = testing::query_text(*c, kDirect);
      SCOPED_TRACE(std::string(r.statement) + " with " + trigger);
      EXPECT_EQ(reads_of(*c, r.statement), t.reads * kRowsOfG);
      EXPECT_EQ(testing::query_text(*c, r.answers), direct);
      EXPECT_EQ(testing::query_text(*c, "PRAGMA integrity_check"), "ok");
    }
  }
}

// A trigger that writes a row of g, even with the values it holds, has the rows read again at the next
// row; each row's answer is then what g holds when that row is written.
TEST_F(KeptRowsReads, ATriggerThatWritesTheTableHasTheRowsReadAgain) {
  struct Case {
    const char* body;
    const char* answers;  // x of a's rows in order
  };
  const Case kCases[] = {
      {"UPDATE g SET v = v WHERE id = 1", "15,18,21,24,15,18"},
      // Each row adds 100 to the first row of its own group: the rows after it in that group see it.
      {"UPDATE g SET v = v + 100 WHERE id = new.y + (CASE new.y WHEN 0 THEN 4 ELSE 0 END)",
       "15,18,21,24,115,118"},
      {"INSERT INTO g VALUES (100 + new.id, new.y, 1000)", "15,18,21,24,1015,1018"},
  };
  for (const Case& k : kCases) {
    auto c = fresh(std::string("CREATE TRIGGER tr AFTER UPDATE ON a BEGIN ") + k.body + "; END");
    SCOPED_TRACE(k.body);
    // Read at each row: each read goes through the twelve rows of g at least.
    EXPECT_GE(reads_of(*c, kReaders[2].statement), kRowsOfA * kRowsOfG);
    EXPECT_EQ(testing::query_text(*c, kReaders[2].answers), k.answers);
    EXPECT_EQ(testing::query_text(*c, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace quorl
