/*
 * Turns SQL text into a plan along one path: parse a single statement, plan its SELECT with a new
 * table counter, then optimize in place on request. plan_error walks the same path and keeps only
 * the error text.
 */
#include "planner_harness.hpp"

#include "sql/core/translate/optimizer/optimizer.hpp"
#include "sql/core/translate/planner/select_planner.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core::testing {

EngineResult<Plan> plan_select(const Schema& schema, const std::string& sql, bool optimize) {
  parser::SqlStatementReader reader(sql);
  auto next = reader.next();
  if (auto* err = std::get_if<parser::SqlFrontEndError>(&next)) {
    return meridra::common::Err{EngineError::parse("front end: " + err->display())};
  }
  auto& cmd = std::get<std::optional<parser::ParsedCommand>>(next);
  // cmd is empty when the reader yields no command, so it is tested before its statement is read.
  auto* select = cmd ? cmd->statement.get<parser::ParsedStatement::Select>() : nullptr;
  if (!select) return meridra::common::Err{EngineError::internal("not a SELECT: " + sql)};
  TableReferenceCounter counter;
  PlanningContext ctx{schema, nullptr, counter};
  // Moves the parsed select out of cmd, which must not be used for it afterwards.
  MERIDRA_TRY(Plan plan, prepare_select_plan(ctx, std::move(*select->select), {}, QueryDestination::result_rows()));
  if (optimize) MERIDRA_CHECK(optimize_plan(plan, schema));
  return plan;
}

std::string plan_error(const Schema& schema, const std::string& sql) {
  auto p = plan_select(schema, sql);
  return p.ok() ? std::string() : p.error().to_string();
}

}  // namespace quorl::core::testing
