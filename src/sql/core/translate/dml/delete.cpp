/*
 * Plans a DELETE and generates its program. build_delete_plan resolves the target, gathers its
 * indexes and binds RETURNING, WHERE and LIMIT against it; translate_delete runs that, then the
 * optimizer, then the emitter, and stops at the first error. Table reference ids are drawn from
 * the builder's counter and handed back to it after planning.
 */
#include "sql/core/translate/dml/delete.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/write_statements.hpp"
#include "sql/core/translate/optimizer/optimizer.hpp"
#include "sql/core/translate/planner/where_limit.hpp"
#include "sql/core/translate/write/returning.hpp"
#include "sql/core/translate/write/write_target.hpp"

namespace quorl::core {

EngineResult<Plan> build_delete_plan(const Schema& schema, parser::ParsedStatement::Delete stmt,
                                     TableReferenceCounter& counter) {
  MERIDRA_TRY(JoinedTable target,
              plan_write_target(schema, stmt.tbl_name, {"DELETE", stmt.with.has_value(), stmt.indexed.has_value()},
                                counter));
  DeletePlan plan;
  // ORDER BY, WHERE and LIMIT are folded into one new WHERE expression, which plan_where_terms
  // later splits like any other. This needs `target` whole, so it comes before the move into
  // table_references.
  if (stmt.order_by) {
    MERIDRA_TRY(parser::ExprBox where, order_by_limit_as_rowid_set(target, stmt.tbl_name, std::move(stmt.where_clause),
                                                                    std::move(stmt.order_by), std::move(stmt.limit)));
    stmt.where_clause = std::move(where);
  }
  // The lookup reads target.table and must also precede that move.
  for (const auto& index : schema.get_indices_of(target.table)) plan.indexes.push_back(index);
  plan.table_references.push_joined_table(std::move(target));
  if (stmt.returning) {
    // RETURNING is bound against plan.table_references, so the target has to be in there already.
    MERIDRA_TRY(auto returning, bind_returning(schema, plan.table_references, *stmt.returning));
    plan.result_columns = std::move(returning);
  }
  MERIDRA_CHECK(
      plan_where_terms(std::move(stmt.where_clause), plan.table_references, nullptr, plan.where_clause, schema));
  if (stmt.limit) MERIDRA_CHECK(set_plan_limit_offset(plan, *stmt.limit));
  return Plan{std::move(plan)};
}

EngineResult<vdbe::ProgramBuilder> translate_delete(const Schema& schema, parser::ParsedStatement::Delete stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  TableReferenceCounter counter{b.next_table_reference_id, b.view_nesting_depth};
  auto planned = build_delete_plan(schema, std::move(stmt), counter);
  // The ids used by planning go back to the builder, so that table references made later do not
  // reuse them.
  b.next_table_reference_id = counter.next_id;
  if (!planned.ok()) return meridra::common::Err{std::move(planned).error()};
  Plan plan = std::move(planned).value();
  MERIDRA_CHECK(optimize_plan(plan, schema));
  auto* delete_plan = std::get_if<DeletePlan>(&plan.v);
  MERIDRA_INVARIANT(delete_plan != nullptr, "delete_plan is a DeletePlan");
  b.reserve(20 + 10 * delete_plan->table_references.joined_tables.size());
  MERIDRA_CHECK(emit_program_for_delete(b, std::move(*delete_plan), schema, extensions));
  return b;
}

}  // namespace quorl::core
