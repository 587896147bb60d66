// EXPLAIN QUERY PLAN through Connection::query: the statement is planned and optimised, never translated.
#include "sql/core/api/connection.hpp"
#include "sql/core/translate/display/explain_query_plan.hpp"
#include "sql/core/translate/optimizer/optimizer.hpp"
#include "sql/core/translate/planner/select_planner.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl {

using meridra::common::Err;

// Plans a SELECT and renders the plan as text without producing a program. Statements of other
// kinds end in a parse error before any planning starts, though a schema that cannot be read is
// reported first.
EngineResult<std::string> Connection::explain_query_plan_text(const parser::ParsedStatement& statement) {
  // Only the main database's schema: temporary and attached tables are not visible here.
  MERIDRA_TRY(std::shared_ptr<const core::Schema> schema, schema_->try_read());
  if (statement.get<parser::ParsedStatement::Insert>()) {
    return Err{EngineError::parse("EXPLAIN QUERY PLAN is not supported for INSERT statements")};
  }
  const auto* select = statement.get<parser::ParsedStatement::Select>();
  if (!select) {
    if (statement.get<parser::ParsedStatement::Delete>() || statement.get<parser::ParsedStatement::Update>()) {
      return Err{EngineError::parse("EXPLAIN QUERY PLAN of UPDATE and DELETE is not supported yet")};
    }
    return Err{EngineError::parse("EXPLAIN QUERY PLAN is only supported for SELECT, UPDATE, and DELETE statements")};
  }
  core::TableReferenceCounter counter;
  core::PlanningContext ctx{*schema, this, counter};
  // The statement is borrowed as const while planning takes its tree by value, so a copy is
  // planned and the caller's statement stays intact.
  MERIDRA_TRY(core::Plan plan, core::prepare_select_plan(ctx, parser::copy_select(*select->select), {},
                                                         core::QueryDestination::result_rows()));
  // Optimization rewrites the plan in place, so it must run before the text is made; otherwise the
  // output would show the unoptimized plan.
  MERIDRA_CHECK(core::optimize_plan(plan, *schema));
  return core::explain_query_plan_text(plan);
}

}  // namespace quorl
