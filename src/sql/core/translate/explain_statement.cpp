/*
 * Produces the text of EXPLAIN QUERY PLAN by running a statement through planning and optimization
 * and then printing the resulting plan. UPDATE and DELETE share one path and SELECT has its own,
 * but both end the same way: optimize, write the main plan, append the text for IN subqueries. Any
 * other kind of statement ends in a parse error.
 */
#include "sql/core/translate/explain_statement.hpp"

#include <string>

#include "sql/core/translate/display/explain_query_plan.hpp"
#include "sql/core/translate/display/in_subquery_plan.hpp"
#include "sql/core/translate/dml/delete.hpp"
#include "sql/core/translate/dml/update.hpp"
#include "sql/core/translate/optimizer/optimizer.hpp"
#include "sql/core/translate/planner/select_planner.hpp"

namespace quorl::core {

EngineResult<std::string> explain_query_plan_statement(const Schema& schema, parser::ParsedStatement statement,
                                                       const ExtensionLookup* extensions) {
  using S = parser::ParsedStatement;
  using meridra::common::Err;
  // INSERT is tested first to get its own message; otherwise it would reach the general refusal
  // below.
  if (statement.get<S::Insert>())
    return Err{EngineError::parse("EXPLAIN QUERY PLAN is not supported for INSERT statements")};
  if (statement.get<S::Update>() || statement.get<S::Delete>()) {
    // Their plans come from the UPDATE and DELETE planners of the statement translators.
    const std::string written = statement.get<S::Update>() ? statement.get<S::Update>()->tbl_name.name.text
                                                           : statement.get<S::Delete>()->tbl_name.name.text;
    // The table name was copied above because the planners take the statement's body by move. The
    // conditional runs just one of the two builders, so one body is moved from.
    TableReferenceCounter counter;
    MERIDRA_TRY(Plan plan, statement.get<S::Update>()
                               ? build_update_plan(schema, std::move(*statement.get<S::Update>()), counter)
                               : build_delete_plan(schema, std::move(*statement.get<S::Delete>()), counter));
    MERIDRA_CHECK(optimize_plan(plan, schema));
    return explain_query_plan_text(plan) + in_subqueries_plan_text(plan, schema, written);
  }
  auto* select = statement.get<S::Select>();
  if (!select) {
    return Err{EngineError::parse("EXPLAIN QUERY PLAN is only supported for SELECT, UPDATE, and DELETE statements")};
  }
  TableReferenceCounter counter;
  PlanningContext ctx{schema, extensions, counter};
  MERIDRA_TRY(Plan plan, prepare_select_plan(ctx, std::move(*select->select), {}, QueryDestination::result_rows()));
  // Optimization has to come before the text is written, since the text describes the plan as it
  // stands at that moment.
  MERIDRA_CHECK(optimize_plan(plan, schema));
  return explain_query_plan_text(plan) + in_subqueries_plan_text(plan, schema);
}

}  // namespace quorl::core
