// Statements that do not run to their end: interrupted (by another thread, at any instruction, or before
// a write with RETURNING is done), or reset or dropped after a row. None may leave an index short of a row
// of its table, a transaction open behind the caller's back, or part of its work; a write with RETURNING
// is done whole before its first row, and a reset after that keeps it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;

// t(a, b) with an index on b and 2^k rows, b = a.
void fill(Connection& c, const std::string& db, int doublings) {
  ASSERT_EQ(query_text(c, "CREATE TABLE " + db + ".t(a INTEGER PRIMARY KEY, b)"), "");
  ASSERT_EQ(query_text(c, "CREATE INDEX " + db + ".tb ON t(b)"), "");
  ASSERT_EQ(query_text(c, "INSERT INTO " + db + ".t VALUES (1, 1)"), "");
  for (int i = 0; i < doublings; ++i) {
    ASSERT_EQ(query_text(c, "INSERT INTO " + db + ".t SELECT a + (SELECT max(a) FROM " + db + ".t), " +
                                "a + (SELECT max(a) FROM " + db + ".t) FROM " + db + ".t"),
              "");
  }
}

// Opens a transaction and writes in it the row a = -1, which a rollback of the transaction takes back.
void begin_with_a_marked_row(Connection& c) {
  ASSERT_EQ(query_text(c, "BEGIN"), "");
  ASSERT_EQ(query_text(c, "INSERT INTO t VALUES (-1, -1)"), "");
}

// Steps until the statement yields a row, ends or stops; the last outcome.
StepResult step_past_io(Statement& s) {
  for (;;) {
    auto r = s.step();
    if (!r.ok()) ADD_FAILURE() << r.error().to_string();
    if (!r.ok()) return StepResult::Done;
    if (*r != StepResult::IO) return *r;
    EXPECT_TRUE(s.run_once().ok());
  }
}

// An UPDATE of every row interrupted by another thread after a delay: wherever it stopped, either all of
// its rows changed (it ended first) or none did, the indexes agree with the table, and the connection is
// back in auto-commit mode (BEGIN works) with the earlier work of the transaction it stopped gone.
TEST(UnfinishedStatement, InterruptedAnywhereTakesItsTransactionWithIt) {
  for (const bool in_transaction : {false, true}) {
    for (int delay_us : {0, 150, 400, 900, 2000, 5000}) {
      SCOPED_TRACE(std::to_string(delay_us) + (in_transaction ? " us, in a transaction" : " us"));
      auto c = testing::memory_connection();
      fill(*c, "main", 14);
      if (in_transaction) begin_with_a_marked_row(*c);
      auto s = c->prepare("UPDATE t SET b = b + 100000");
      ASSERT_TRUE(s.ok());
      std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        (*s)->state().interrupt_requested.store(true);
      });
      const StepResult r = step_past_io(**s);
      stopper.join();
      const std::string changed = query_text(*c, "SELECT count(*) FROM t WHERE b > 100000");
      EXPECT_EQ(changed, r == StepResult::Interrupt ? "0" : "16384");
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
      EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t INDEXED BY tb WHERE b > 100000"), changed);
      if (in_transaction && r == StepResult::Interrupt) {
        EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t WHERE a = -1"), "0");
      }
      if (in_transaction && r != StepResult::Interrupt) ASSERT_EQ(query_text(*c, "COMMIT"), "");
      EXPECT_EQ(query_text(*c, "BEGIN"), "");
      EXPECT_EQ(query_text(*c, "COMMIT"), "");
    }
  }
}

// A writer with RETURNING interrupted before its write is done, in a transaction that wrote in main and in
// an attached database: both go back. The statement answers Interrupt until it is reset, and runs whole
// after that.
TEST(UnfinishedStatement, InterruptedWriterAnswersInterruptUntilReset) {
  auto c = testing::memory_connection();
  ASSERT_EQ(query_text(*c, "ATTACH ':memory:' AS m2"), "");
  fill(*c, "m2", 3);
  ASSERT_EQ(query_text(*c, "CREATE TABLE keep(x)"), "");
  ASSERT_EQ(query_text(*c, "BEGIN"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO keep VALUES (1)"), "");
  auto s = c->prepare("UPDATE m2.t SET b = -b RETURNING a");
  ASSERT_TRUE(s.ok());
  (*s)->state().interrupt_requested.store(true);
  EXPECT_EQ(step_past_io(**s), StepResult::Interrupt);
  EXPECT_EQ(step_past_io(**s), StepResult::Interrupt);
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM keep"), "0");
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM m2.t WHERE b < 0"), "0");
  EXPECT_EQ(query_text(*c, "PRAGMA m2.integrity_check"), "ok");
  EXPECT_EQ(query_text(*c, "COMMIT"), "error: Transaction error: cannot commit - no transaction is active");

  (*s)->reset();
  std::size_t rows = 0;
  while (step_past_io(**s) == StepResult::Row) ++rows;
  EXPECT_EQ(rows, 8u);
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM m2.t INDEXED BY tb WHERE b < 0"), "8");
}

// Interrupting a reader ends only the reader: the transaction around it keeps its work.
TEST(UnfinishedStatement, InterruptedReaderKeepsTheTransaction) {
  auto c = testing::memory_connection();
  fill(*c, "main", 3);
  ASSERT_EQ(query_text(*c, "BEGIN"), "");
  ASSERT_EQ(query_text(*c, "DELETE FROM t WHERE a > 4"), "");
  auto s = c->prepare("SELECT a FROM t");
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(step_past_io(**s), StepResult::Row);
  (*s)->state().interrupt_requested.store(true);
  EXPECT_EQ(step_past_io(**s), StepResult::Interrupt);
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "4");
  EXPECT_EQ(query_text(*c, "COMMIT"), "");
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "4");
}

// A writer reset or dropped after a row of RETURNING keeps its write, done whole at its first step: in
// auto-commit mode committed (BEGIN works at once), inside a transaction beside the earlier work.
TEST(UnfinishedStatement, ResetOrDroppedAfterARowKeepsTheWrite) {
  for (const bool drop : {false, true}) {
    for (const bool in_transaction : {false, true}) {
      SCOPED_TRACE(std::string(drop ? "dropped" : "reset") + (in_transaction ? ", in a transaction" : ""));
      auto c = testing::memory_connection();
      fill(*c, "main", 3);
      if (in_transaction) begin_with_a_marked_row(*c);
      {
        auto s = c->prepare("UPDATE t SET b = b + 100 WHERE a > 0 RETURNING a");
        ASSERT_TRUE(s.ok());
        ASSERT_EQ(step_past_io(**s), StepResult::Row);
        if (!drop) (*s)->reset();
      }
      EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t NOT INDEXED WHERE b > 100"), "8");
      EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t INDEXED BY tb WHERE b > 100"), "8");
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
      if (in_transaction) {
        EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t WHERE a = -1"), "1");
        ASSERT_EQ(query_text(*c, "COMMIT"), "");
      }
      EXPECT_EQ(query_text(*c, "BEGIN"), "");
      EXPECT_EQ(query_text(*c, "ROLLBACK"), "");
    }
  }
}

}  // namespace
}  // namespace quorl
