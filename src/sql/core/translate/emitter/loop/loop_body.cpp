/*
 * Emits what the innermost loop does with each joined row. The row goes to one of four places: the
 * GROUP BY code, the aggregates' accumulators, the ORDER BY sorter, or straight to the output. The
 * first case that applies wins, so an ORDER BY on a grouped or aggregated query is not dealt with
 * here. Where DISTINCT applies, the label a duplicate jumps to is resolved after the step it
 * skips.
 */
#include "sql/core/translate/emitter/loop/loop_body.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/aggregation.hpp"
#include "sql/core/translate/emitter/group_by.hpp"
#include "sql/core/translate/emitter/order_by.hpp"
#include "sql/core/translate/emitter/result_row.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// Each aggregate takes the row; the values read from the row beside them are computed on the first row only.
EngineStatus emit_aggregate_steps(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  if (!ctx.reg_agg_start) return Err{EngineError::internal("aggregate registers must be initialized")};
  for (std::size_t i = 0; i < plan.aggregates.size(); ++i) {
    const Aggregate& agg = plan.aggregates[i];
    // Aggregate i accumulates in register reg_agg_start + i, so the order of plan.aggregates fixes
    // the layout.
    MERIDRA_CHECK(emit_aggregate_step(b, &plan.table_references, agg, *ctx.reg_agg_start + i, ctx.resolver));
    if (agg.distinctness.distinct) {
      MERIDRA_INVARIANT(agg.distinctness.ctx.has_value(), "distinct aggregate context not populated");
      // Resolved right after its own aggregate's step, so a duplicate skips that one only: in
      // count(DISTINCT a), sum(b), a repeated a still adds its b.
      b.resolve_label_checked(agg.distinctness.ctx->label_on_conflict);
    }
  }
  std::optional<BranchOffset> once;
  if (ctx.reg_nonagg_flag) {
    once = b.allocate_label();
    // Once the flag is 1, later rows jump over the plain columns and leave the first row's values
    // in place.
    b.emit_insn(insn::If{.reg = *ctx.reg_nonagg_flag, .target_pc = *once, .jump_if_null = false});
  }
  if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
  MERIDRA_CHECK(emit_plain_columns(b, ctx, plan));
  if (once) {
    b.resolve_label_here(*once);
    b.emit_insn(insn::Integer{.value = 1, .dest = *ctx.reg_nonagg_flag});
  }
  return Unit{};
}

EngineStatus emit_sorter_row(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  MERIDRA_INVARIANT(ctx.meta_sort.has_value(), "sort metadata must exist for ORDER BY");
  MERIDRA_CHECK(emit_sorter_record(b, ctx, plan));
  if (plan.distinctness.distinct) {
    MERIDRA_INVARIANT(plan.distinctness.ctx.has_value(), "distinct context must exist");
    // A duplicate lands behind the sorter insert and so never reaches the sorter.
    b.resolve_label_checked(plan.distinctness.ctx->label_on_conflict);
  }
  return Unit{};
}

}  // namespace

EngineStatus emit_loop_body_for_plan(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  if (plan.group_by) return emit_group_by_loop_body(b, ctx, plan);
  if (!plan.aggregates.empty()) return emit_aggregate_steps(b, ctx, plan);
  // When the rows already arrive in the wanted order, no sorter is needed and they are output
  // directly below.
  if (plan.order_by && !ctx.order_by_consumed) return emit_sorter_row(b, ctx, plan);
  if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
  MERIDRA_INVARIANT(ctx.label_main_loop_end.has_value(), "label_main_loop_end not set");
  // A row passed over by OFFSET goes on to the next row of the innermost loop, the last in join
  // order; its labels are found by the table's original index, not its join position. Without
  // tables there is no next row, so the target is the loop's end.
  BranchOffset offset_target = plan.join_order.empty()
                                   ? *ctx.label_main_loop_end
                                   : ctx.loop_labels[plan.join_order.back().original_idx].next_row;
  MERIDRA_CHECK(emit_result_row(b, ctx, plan, ResultRowTargets{*ctx.label_main_loop_end, offset_target, false},
                                *ctx.reg_result_cols_start));
  // A duplicate comes out here, past the output, and the loop goes on.
  if (plan.distinctness.distinct) b.resolve_label_checked(plan.distinctness.ctx->label_on_conflict);
  return Unit{};
}

}  // namespace quorl::core
