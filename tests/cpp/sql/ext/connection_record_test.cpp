/*
 * Checks the C-style record through which an extension runs SQL on its host's connection, with a
 * scripted fake in place of the engine. The script sets columns, rows, step answers and failures,
 * and the fake notes what is bound. There are two ways in: execute runs a whole statement in one
 * call, while prepare_stmt hands out a statement that the caller binds, steps, reads with get_row
 * and must close. Failures cross the interface as result codes or null pointers.
 */
#include "sql/core/ext/vtab/connection_record.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_module_connection.hpp"

namespace quorl::core {
namespace {

using testing::FakeConnection;

TEST(ConnectionRecord, ExecuteBindsTakesTheArgumentsAndWritesTheRowId) {
  auto connection = std::make_shared<FakeConnection>();
  auto record = make_connection_record(connection);
  ExtValue argv[2] = {ExtValue::integer(4), ExtValue::from_text("x")};
  std::int64_t rowid = 0;
  EXPECT_EQ(record->execute(record.get(), "INSERT INTO t VALUES (?, ?)", argv, 2, &rowid), ResultCode::OK);
  EXPECT_EQ(rowid, 77);
  // execute takes the arguments over and leaves each as type 0, Null, so the caller has nothing
  // left to release, the text included.
  EXPECT_EQ(argv[0].value_type, 0);
  EXPECT_EQ(argv[1].value_type, 0);
  ASSERT_EQ(connection->binds.size(), 2u);
  // Parameters are numbered from 1, while argv starts at 0.
  EXPECT_EQ(connection->binds[0].first, 1u);
  EXPECT_EQ(connection->binds[1].second.text_bytes(), "x");
  // A null row-id output is not written.
  EXPECT_EQ(record->execute(record.get(), "DELETE FROM t", nullptr, 0, nullptr), ResultCode::OK);
}

TEST(ConnectionRecord, ExecuteFailures) {
  auto connection = std::make_shared<FakeConnection>();
  auto record = make_connection_record(connection);
  // The -1 is a marker: no failing call below may write the row id, which the last check confirms.
  std::int64_t rowid = -1;
  EXPECT_EQ(record->execute(record.get(), "", nullptr, 0, &rowid), ResultCode::Error);  // no statement
  // The byte 0xff occurs in no valid UTF-8 text, and such SQL is refused.
  EXPECT_EQ(record->execute(record.get(), "bad\xff", nullptr, 0, &rowid), ResultCode::Error);
  EXPECT_EQ(record->execute(nullptr, "SELECT 1", nullptr, 0, &rowid), ResultCode::Error);
  connection->script.rows = {{Value::integer(1)}};
  connection->script.columns = {"x"};
  // execute is for statements without a result, so a row makes the call fail.
  EXPECT_EQ(record->execute(record.get(), "SELECT 1", nullptr, 0, &rowid), ResultCode::Error);  // returns a row
  // An argument the engine cannot take fails the call instead of binding NULL.
  connection->script.rows.clear();
  ExtValue argv[1] = {ExtValue::error(ResultCode::Corrupt)};
  EXPECT_EQ(record->execute(record.get(), "INSERT INTO t VALUES (?)", argv, 1, &rowid), ResultCode::Error);
  EXPECT_TRUE(connection->binds.empty());
  connection->script.fail_step = true;
  EXPECT_EQ(record->execute(record.get(), "DELETE FROM t", nullptr, 0, &rowid), ResultCode::Error);
  EXPECT_EQ(rowid, -1);
}

// Busy and interrupt come back as their codes; an I/O back end that keeps failing ends the call with an
// error instead of stepping into the same failure for ever.
TEST(ConnectionRecord, StepOutcomesAndFailingIo) {
  // Each answer goes through both ways in, execute and a prepared statement's step, on a new
  // connection each time so that nothing carries over from the case before.
  struct Case { StepResult answer; ResultCode step; ResultCode execute; };
  const Case cases[] = {
      {StepResult::Busy, ResultCode::Busy, ResultCode::Busy},
      {StepResult::Interrupt, ResultCode::Interrupt, ResultCode::Interrupt},
      {StepResult::IO, ResultCode::Error, ResultCode::Error},
  };
  for (const Case& c : cases) {
    auto connection = std::make_shared<FakeConnection>();
    connection->script.answer = c.answer;
    auto record = make_connection_record(connection);
    std::int64_t rowid = -1;
    EXPECT_EQ(record->execute(record.get(), "DELETE FROM t", nullptr, 0, &rowid), c.execute);
    EXPECT_EQ(rowid, -1);
    Stmt* stmt = record->prepare_stmt(record.get(), "SELECT a FROM t");
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->step(stmt), c.step);
    stmt->close(stmt);
  }
}

TEST(ConnectionRecord, StatementProtocol) {
  auto connection = std::make_shared<FakeConnection>();
  connection->script.columns = {"a", "b"};
  connection->script.rows = {{Value::integer(1), Value::text("one")}};
  auto record = make_connection_record(connection);
  Stmt* stmt = record->prepare_stmt(record.get(), "SELECT a, b FROM t WHERE a = ?");
  ASSERT_NE(stmt, nullptr);
  // A length of -1 means that no row has been read yet, unlike the 0 that get_row leaves after the
  // end.
  EXPECT_EQ(stmt->current_row_len, -1);
  // Index 0 is refused. This test does not free the text it passed, so bind has to release the
  // value even when it fails.
  EXPECT_EQ(stmt->bind(stmt, 0, ExtValue::from_text("released")), ResultCode::Error);
  EXPECT_EQ(stmt->bind(stmt, 1, ExtValue::integer(1)), ResultCode::OK);
  std::int32_t count = -1;
  // The array and each name in it are separate allocations that belong to the caller, who frees
  // the names before the array that points to them.
  char** names = stmt->get_column_names(stmt, &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(names[1], "b");
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
  ASSERT_EQ(stmt->step(stmt), ResultCode::Row);
  // step only moves on; get_row is what puts the values into current_row and sets its length.
  stmt->get_row(stmt);
  ASSERT_EQ(stmt->current_row_len, 2);
  EXPECT_EQ(stmt->current_row[1].text(), "one");
  EXPECT_EQ(stmt->step(stmt), ResultCode::Eof);
  stmt->get_row(stmt);
  EXPECT_EQ(stmt->current_row_len, 0);
  // The statement keeps its connection: the record may go first.
  record.reset();
  // The owners are this test and the open statement; closing the statement gives up its share.
  EXPECT_EQ(connection.use_count(), 2);
  stmt->close(stmt);
  EXPECT_EQ(connection.use_count(), 1);
}

TEST(ConnectionRecord, NullArgumentsAreAnswersNotCrashes) {
  auto connection = std::make_shared<FakeConnection>();
  auto record = make_connection_record(connection);
  Stmt* stmt = record->prepare_stmt(record.get(), "INSERT INTO t VALUES (1)");
  ASSERT_NE(stmt, nullptr);
  // The function pointers come from a live statement while the object passed is null, so each
  // function has to check its argument before using it.
  EXPECT_EQ(stmt->bind(nullptr, 1, ExtValue::integer(1)), ResultCode::Error);
  EXPECT_EQ(stmt->step(nullptr), ResultCode::Error);
  stmt->get_row(nullptr);
  EXPECT_EQ(stmt->get_column_names(nullptr, nullptr), nullptr);
  // The count starts at 5 to show that 0 is really written and not just left there.
  std::int32_t count = 5;
  EXPECT_EQ(stmt->get_column_names(stmt, &count), nullptr);  // an INSERT has no columns
  EXPECT_EQ(count, 0);
  stmt->free_current_row(nullptr);
  stmt->close(nullptr);
  record->close(nullptr);
  stmt->close(stmt);
  EXPECT_EQ(record->prepare_stmt(nullptr, "SELECT 1"), nullptr);
  EXPECT_EQ(record->prepare_stmt(record.get(), nullptr), nullptr);
  // A refused prepare reaches the extension as a null pointer, with no code to say why.
  connection->fail_prepare = true;
  EXPECT_EQ(record->prepare_stmt(record.get(), "SELECT x"), nullptr);
}

}  // namespace
}  // namespace quorl::core
