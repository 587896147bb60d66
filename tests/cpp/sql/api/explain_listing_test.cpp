// EXPLAIN <statement> lists the program the statement translates to, one row per instruction, and never
// runs it: the database is the same before and after, and no transaction is held while the listing is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::memory_connection;
using testing::query_text;

struct ListedRow {
  std::int64_t addr = 0;
  std::string opcode;
  std::int64_t p2 = 0;
  std::string comment;
};

// Steps an EXPLAIN statement to its end, checking the type of every column of every row on the way.
std::vector<ListedRow> listing_of(Statement& s) {
  std::vector<ListedRow> rows;
  for (;;) {
    auto step = s.step();
    EXPECT_TRUE(step.ok()) << step.error().to_string();
    if (!step.ok() || *step != StepResult::Row) break;
    for (std::size_t i : {0, 2, 3, 4, 6}) EXPECT_TRUE(s.row_value(i).is_integer()) << "column " << i;
    EXPECT_TRUE(s.row_value(1).is_text());
    EXPECT_TRUE(s.row_value(7).is_text());
    rows.push_back({s.row_value(0).as_integer(), s.row_value(1).display_text(), s.row_value(3).as_integer(),
                    s.row_value(7).display_text()});
  }
  return rows;
}

bool lists(const std::vector<ListedRow>& rows, std::string_view opcode) {
  for (const ListedRow& row : rows) {
    if (row.opcode == opcode) return true;
  }
  return false;
}

// Everything a statement could change: the rows of t, the schema, the header's user version.
std::string database_state(Connection& c) {
  return query_text(c, "SELECT group_concat(a || ':' || b, ',') FROM t") + " / " +
         query_text(c, "SELECT group_concat(type || ' ' || name || ' ' || sql, ',') FROM sqlite_schema") + " / " +
         query_text(c, "PRAGMA user_version");
}

TEST(ExplainListing, WritingStatementsAreListedNotRun) {
  struct Case {
    const char* sql;
    const char* writes;  // an opcode the listing of this statement must hold
  };
  const Case cases[] = {
      {"EXPLAIN INSERT INTO t VALUES (3, 'c') RETURNING a", "Insert"},
      {"EXPLAIN INSERT INTO t SELECT a + 10, b FROM t", "NewRowid"},
      {"EXPLAIN UPDATE t SET b = 'z' WHERE a = 1", "Insert"},
      {"EXPLAIN DELETE FROM t", "Delete"},
      {"EXPLAIN CREATE TABLE u (x, y)", "CreateBtree"},
      {"EXPLAIN CREATE INDEX t_b ON t (b)", "CreateBtree"},
      {"EXPLAIN DROP TABLE t", "Destroy"},
      {"EXPLAIN PRAGMA user_version = 7", "SetCookie"},
  };
  auto c = memory_connection();
  ASSERT_EQ(query_text(*c, "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1, 'a'), (2, 'b')"), "");
  const std::string before = database_state(*c);
  ASSERT_EQ(before, "1:a,2:b / table t CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT) / 0");
  for (const Case& k : cases) {
    for (bool prepared : {true, false}) {
      SCOPED_TRACE(std::string(k.sql) + (prepared ? " (prepare)" : " (query)"));
      auto s = prepared ? c->prepare(k.sql) : c->query(k.sql);
      ASSERT_TRUE(s.ok()) << s.error().to_string();
      ASSERT_NE(*s, nullptr);
      const std::vector<ListedRow> rows = listing_of(**s);
      // The same statement without EXPLAIN is the program listed, instruction for instruction.
      auto plain = c->prepare(std::string_view(k.sql).substr(std::string_view("EXPLAIN ").size()));
      ASSERT_TRUE(plain.ok()) << plain.error().to_string();
      ASSERT_EQ(rows.size(), (*plain)->program().instructions.size());
      ASSERT_GE(rows.size(), 2u);
      for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].addr, static_cast<std::int64_t>(i));
      EXPECT_EQ(rows.front().opcode, "Init");
      EXPECT_TRUE(lists(rows, "Halt"));
      EXPECT_TRUE(lists(rows, k.writes)) << k.writes;
      EXPECT_EQ(database_state(*c), before);
    }
  }
  EXPECT_EQ(query_text(*c, "SELECT changes()"), "2");  // still the count of the one INSERT that ran
}

TEST(ExplainListing, SelectListingColumnsAndComments) {
  auto c = memory_connection();
  auto s = c->prepare("EXPLAIN SELECT 1");
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  Statement& st = **s;
  const std::vector<std::string> names = {"addr", "opcode", "p1", "p2", "p3", "p4", "p5", "comment"};
  ASSERT_EQ(st.column_count(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(st.column_name(i), names[i]);
    EXPECT_EQ(st.column_decltype(i), std::nullopt);
  }
  const std::vector<ListedRow> rows = listing_of(st);
  ASSERT_EQ(rows.size(), st.program().instructions.size());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].opcode, "Init");
  // Init jumps to an instruction of the program; the value 1 is never a result: only the listing is.
  EXPECT_GT(rows[0].p2, 0);
  EXPECT_LT(rows[0].p2, static_cast<std::int64_t>(rows.size()));
  EXPECT_TRUE(lists(rows, "ResultRow"));
  EXPECT_TRUE(lists(rows, "Halt"));
  EXPECT_FALSE(st.has_row());
  EXPECT_EQ(*st.step(), StepResult::Done);
  // Reset lists it again from the start.
  st.reset();
  EXPECT_EQ(listing_of(st).size(), rows.size());
}

TEST(ExplainListing, ProgramCommentsFollowTheInstructionsOwn) {
  auto c = memory_connection();
  ASSERT_EQ(query_text(*c, "CREATE TABLE t (a, b)"), "");
  // GROUP BY is translated with comments on its bookkeeping instructions.
  auto s = c->prepare("EXPLAIN SELECT a, count(*) FROM t GROUP BY a");
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  const std::vector<ListedRow> rows = listing_of(**s);
  const core::vdbe::Program& program = (*s)->program();
  ASSERT_TRUE(program.comments && !program.comments->empty());
  std::size_t commented = 0;
  for (const ListedRow& row : rows) {
    const std::string* extra = program.comment_for(static_cast<std::uint32_t>(row.addr));
    if (!extra) continue;
    const std::string tail = "; " + *extra;
    ASSERT_GE(row.comment.size(), tail.size()) << row.addr;
    EXPECT_EQ(row.comment.substr(row.comment.size() - tail.size()), tail) << row.addr;
    ++commented;
  }
  EXPECT_GT(commented, 0u);
}

TEST(ExplainListing, ParametersNeedNoBinding) {
  auto c = memory_connection();
  ASSERT_EQ(query_text(*c, "CREATE TABLE t (a, b)"), "");
  auto s = c->prepare("EXPLAIN INSERT INTO t VALUES (?1, :name)");
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  std::vector<ListedRow> rows = listing_of(**s);
  EXPECT_TRUE(lists(rows, "Variable"));
  // Bound or not, the listing is the same and nothing is written.
  (*s)->reset();
  (*s)->bind_at(1, core::Value::integer(5));
  EXPECT_EQ(listing_of(**s).size(), rows.size());
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "0");
}

TEST(ExplainListing, HoldsNoTransactionWhileRead) {
  auto db = *Database::open_memory();
  auto lister = *db->connect();
  auto writer = *db->connect();
  ASSERT_EQ(query_text(*writer, "CREATE TABLE t (a)"), "");
  // Had the INSERT run, its first row (from RETURNING) would come with its write transaction open, and
  // the other connection's write would find the database busy.
  auto s = lister->prepare("EXPLAIN INSERT INTO t VALUES (1) RETURNING a");
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  ASSERT_EQ(*(*s)->step(), StepResult::Row);
  EXPECT_EQ(query_text(*writer, "INSERT INTO t VALUES (2)"), "");
  EXPECT_GT(listing_of(**s).size(), 0u);
  EXPECT_EQ(query_text(*lister, "SELECT group_concat(a) FROM t"), "2");
}

}  // namespace
}  // namespace quorl
