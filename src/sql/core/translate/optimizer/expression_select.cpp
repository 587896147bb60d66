/*
 * Plans a SELECT found in an expression by gathering the tables it may refer to, planning a
 * private copy of its syntax tree and optimizing the result in place. A compound is first wrapped
 * in a plain SELECT, since callers receive a single SelectPlan. Errors from planning or optimizing
 * go back to the caller.
 */
#include "sql/core/translate/optimizer/expression_select.hpp"

#include "sql/core/translate/optimizer/nested_optimization.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/select_planner.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;

// Moves `inner` whole into an unnamed FROM subquery; the new outer SELECT has no compounds of its
// own.
parser::Select select_star_from(parser::Select inner) {
  parser::FromClause from;
  from.select = std::make_unique<parser::TableSource>(parser::TableSource{
      parser::TableSource::SubSelect{std::make_unique<parser::Select>(std::move(inner)), std::nullopt}});
  auto core = std::make_unique<parser::SelectInner>();
  core->columns.push_back(parser::SelectColumn{parser::SelectColumn::Star{}});
  core->from = std::move(from);
  parser::Select outer;
  outer.body.select = parser::SelectCore{std::move(core)};
  return outer;
}

}  // namespace

EngineResult<SelectPlan> plan_expression_select(const Schema& schema, const ExtensionLookup* extensions,
                                                TableReferenceCounter& counter, const TableReferences& enclosing,
                                                const parser::Select& select) {
  std::vector<OuterQueryReference> outer;
  for (auto& t : enclosing.joined_tables) {
    outer.push_back(OuterQueryReference{t.identifier, t.internal_id, t.table, ColumnUsedMask{}, using_names_of(t)});
  }
  for (auto& o : enclosing.outer_query_refs) {
    // Each reference is one query further out from here: level 0 in the enclosing query becomes
    // level 1.
    outer.push_back(
        OuterQueryReference{o.identifier, o.internal_id, o.table, ColumnUsedMask{}, o.using_names, o.level + 1});
  }
  // The subquery sees the common table expressions its enclosing query saw, and reads its names where the
  // enclosing query reads them.
  PlanningContext ctx{schema, extensions, counter, enclosing.ctes};
  ctx.stored_text_database = enclosing.stored_text_database;
  // Planning consumes its input, while the caller keeps `select` and may plan it again.
  parser::Select body = parser::copy_select(select);
  // `SELECT a UNION SELECT b` becomes `SELECT * FROM (SELECT a UNION SELECT b)`.
  if (body.body.compounds && !body.body.compounds->empty()) body = select_star_from(std::move(body));
  MERIDRA_TRY(Plan plan, prepare_select_plan(ctx, std::move(body), outer, QueryDestination::pending_coroutine()));
  if (plan.compound()) return Err{EngineError::parse("compound SELECT not supported in subquery expression yet")};
  if (!plan.select()) return Err{EngineError::parse("unsupported subquery in expression position")};
  MERIDRA_CHECK(optimize_plan(plan, schema));
  // Optimizing rewrites `plan` in place, so the variant is tested again before the dereference
  // below.
  if (!plan.select()) return Err{EngineError::internal("optimize_plan must not change the plan variant")};
  return std::move(*plan.select());
}

}  // namespace quorl::core
