/*
 * Runs SQL through one engine connection and turns engine errors into text. exec, query and
 * Repeated::run all end in run_statement, the loop that steps a statement until it is done; they
 * differ in whether rows reach a callback and whether the statement is prepared anew or reused.
 * exec and query add the SQL to their errors, while Repeated::run passes on the engine's text
 * alone.
 */
#include "sql_session.hpp"

#include <vector>

namespace meridra::crsdb_builder {

BuildStatus run_statement(quorl::Statement& statement, const std::function<void(std::span<const Value>)>* row) {
  // One buffer serves all rows, so the span given to the callback holds a row's values only during
  // that call; a callback must copy what it wants to keep.
  std::vector<Value> values;
  for (;;) {
    quorl::EngineResult<quorl::StepResult> step = statement.step();
    if (!step.ok()) return common::Err{step.error().to_string()};
    switch (*step) {
      case quorl::StepResult::IO:
        // The step is waiting for input or output: run it once, then step again. The continue acts
        // on the enclosing loop, not on the switch.
        if (auto io = statement.run_once(); !io.ok()) return common::Err{io.error().to_string()};
        continue;
      case quorl::StepResult::Row:
        if (row != nullptr) {
          values.clear();
          for (std::size_t i = 0; i < statement.column_count(); ++i) values.push_back(statement.row_value(i));
          (*row)(values);
        }
        continue;
      case quorl::StepResult::Done:
        return common::Unit{};
      default:
        return common::Err{std::string("the statement was interrupted or found the database busy")};
    }
  }
}

BuildResult<SqlSession> SqlSession::open(std::shared_ptr<quorl::Database> database) {
  auto connection = database->connect();
  if (!connection.ok()) return common::Err{connection.error().to_string()};
  return SqlSession(std::move(connection).value());
}

BuildStatus SqlSession::exec(std::string_view sql) {
  auto statement = connection_->prepare(sql);
  if (!statement.ok()) return common::Err{statement.error().to_string() + " in: " + std::string(sql)};
  BuildStatus done = run_statement(**statement, nullptr);
  if (!done.ok()) return common::Err{done.error() + " in: " + std::string(sql)};
  return common::Unit{};
}

BuildStatus SqlSession::query(std::string_view sql, const std::function<void(std::span<const Value>)>& row) {
  auto statement = connection_->prepare(sql);
  if (!statement.ok()) return common::Err{statement.error().to_string() + " in: " + std::string(sql)};
  BuildStatus done = run_statement(**statement, &row);
  if (!done.ok()) return common::Err{done.error() + " in: " + std::string(sql)};
  return common::Unit{};
}

BuildResult<SqlSession::Repeated> SqlSession::prepare(std::string_view sql) {
  auto statement = connection_->prepare(sql);
  if (!statement.ok()) return common::Err{statement.error().to_string() + " in: " + std::string(sql)};
  return Repeated(std::move(statement).value());
}

BuildStatus SqlSession::Repeated::run(std::span<const Value> values) {
  // The statement has run to its end on the previous row, so it is reset before new values are
  // bound and stepped.
  statement_->reset();
  // SQL parameters count from 1, so values[0] goes to ?1, in the column order of the INSERT.
  for (std::size_t i = 0; i < values.size(); ++i) statement_->bind_at(i + 1, values[i]);
  return run_statement(*statement_, nullptr);
}

}  // namespace meridra::crsdb_builder
