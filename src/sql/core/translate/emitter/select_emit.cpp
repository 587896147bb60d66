#include "sql/core/translate/emitter/select_emit.hpp"

#include "common/invariant.hpp"
#include "common/trace.hpp"
#include "sql/core/translate/emitter/aggregation.hpp"
#include "sql/core/translate/emitter/bare_columns.hpp"
#include "sql/core/translate/emitter/group_by.hpp"
#include "sql/core/translate/emitter/limit_offset.hpp"
#include "sql/core/translate/emitter/main_loop.hpp"
#include "sql/core/translate/emitter/order_by.hpp"
#include "sql/core/translate/emitter/program_output.hpp"
#include "sql/core/translate/emitter/result_row.hpp"
#include "sql/core/translate/emitter/simple_count.hpp"
#include "sql/core/translate/emitter/subquery.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"
#include "sql/core/translate/expr/condition.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

EngineStatus emit_count_star_shortcut(ProgramBuilder& b, EmitContext&, SelectPlan& plan) {
  if (plan.table_references.joined_tables.empty()) return Err{EngineError::internal("no table in plan for count")};
  TableCursors cursors = find_cursor_ids(plan.table_references.joined_tables.front(), b);
  MERIDRA_INVARIANT(cursors.index || cursors.table, "cursor for table should have been opened");
  const std::size_t cursor = cursors.index ? *cursors.index : *cursors.table;
  const std::size_t n = b.alloc_register();
  b.emit_insn(insn::Count{.cursor_id = cursor, .target_reg = n, .exact = true});
  b.emit_insn(insn::Close{.cursor_id = cursor});
  const std::size_t r = b.alloc_register();
  b.emit_insn(insn::Copy{.src_reg = n, .dst_reg = r, .amount = 0});
  b.emit_insn(insn::ResultRow{.start_reg = r, .count = 1});
  return Unit{};
}

}  // namespace

EngineResult<std::size_t> emit_query(ProgramBuilder& b, SelectPlan& plan, EmitContext& ctx) {
  QUORL_TRACE_SPAN("emit_query");
  if (!plan.values.empty()) return emit_values(b, plan, ctx.resolver);
  MERIDRA_CHECK(emit_from_clause_subqueries(b, ctx, plan.table_references));
  const BranchOffset main_end = b.allocate_label();
  const BranchOffset query_end = b.allocate_label();
  ctx.label_main_loop_end = main_end;
  ctx.label_query_end = query_end;
  MERIDRA_CHECK(emit_limit_offset(b, ctx, plan.limit, plan.offset, plan.limit_expr.get(), plan.offset_expr.get()));
  MERIDRA_TRY(ctx.bare_columns, collect_bare_columns(plan, *ctx.resolver.schema));
  if (!plan.aggregates.empty() && !plan.group_by) init_first_row_columns(b, ctx, plan);
  if (!ctx.reg_result_cols_start) ctx.reg_result_cols_start = b.alloc_registers(plan.result_columns.size());
  if (plan.order_by) MERIDRA_CHECK(open_order_by_sorter(b, ctx, *plan.order_by, plan.table_references));
  if (plan.group_by) {
    MERIDRA_CHECK(emit_group_by_setup(b, ctx, *plan.group_by, plan));
  } else if (!plan.aggregates.empty()) {
    ctx.reg_agg_start = b.alloc_null_registers(plan.aggregates.size());
  }
  init_select_distinct(b, plan);
  MERIDRA_CHECK(init_loop(b, ctx, plan.table_references, plan.aggregates, plan.group_by, OperationMode::SELECT));
  // A constant false WHERE skips the loops but not the set-up above: the GROUP BY pass after the loops
  // still reads its sorter and runs its subroutines (jumping over their set-up stopped the statement).
  if (plan.contains_constant_false_condition) b.emit_insn(insn::Goto{.target_pc = main_end});
  if (is_simple_count(plan)) {
    MERIDRA_CHECK(emit_count_star_shortcut(b, ctx, plan));
    b.resolve_label_checked(main_end);
    b.resolve_label_checked(query_end);
    return *ctx.reg_result_cols_start;
  }
  // Terms that need no row are tested once before the loops; without a FROM clause there is no loop, and
  // every term (subqueries and an enclosing query's columns included) is tested here.
  const bool no_loops = plan.join_order.empty();
  for (auto& term : plan.where_clause) {
    if (term.consumed || term.from_outer_join) continue;
    auto pos = expr_eval_loop(term.expr, plan.join_order);
    if (!no_loops && (!pos.ok() || !pos->before_loops || expr_contains_subquery(term.expr))) continue;
    BranchOffset t = b.allocate_label();
    MERIDRA_CHECK(translate_condition_expr(b, &plan.table_references, term.expr, ConditionMetadata{false, t, main_end},
                                           ctx.resolver));
    b.resolve_label_checked(t);
  }
  MERIDRA_CHECK(
      open_table_loop(b, ctx, plan.table_references, plan.join_order, plan.where_clause, plan.order_by, plan.group_by));
  MERIDRA_CHECK(emit_loop_body_for_plan(b, ctx, plan));
  MERIDRA_CHECK(close_table_loop(b, ctx, plan.table_references, plan.join_order));
  b.resolve_label_checked(main_end);
  const bool order_pass = plan.order_by && !plan.contains_constant_false_condition && !ctx.order_by_consumed;
  if (plan.group_by) {
    MERIDRA_INVARIANT(ctx.meta_group_by != nullptr, "group by metadata not found");
    if (ctx.meta_group_by->from_sorter) MERIDRA_CHECK(emit_group_by_step(b, ctx, plan));
    MERIDRA_CHECK(emit_group_by_finish(b, ctx, plan));
    if (order_pass) MERIDRA_CHECK(emit_order_by(b, ctx, plan));
  } else if (!plan.aggregates.empty()) {
    MERIDRA_CHECK(emit_ungrouped_aggregation(b, ctx, plan));
  } else if (order_pass) {
    MERIDRA_CHECK(emit_order_by(b, ctx, plan));
  }
  b.resolve_label_checked(query_end);
  if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
  return *ctx.reg_result_cols_start;
}

EngineStatus emit_program_for_select(ProgramBuilder& b, SelectPlan plan, const Schema& schema,
                                     const ExtensionLookup* extensions) {
  QUORL_TRACE_SPAN("emit_program_for_select");
  EmitContext ctx(b, schema, extensions, plan.table_references.joined_tables.size(), plan.result_columns.size());
  // A SELECT feeding INSERT or CREATE TABLE AS runs as a coroutine whose caller reads each row from the
  // registers right after the yield register it allocated just before: they are taken first.
  if (std::holds_alternative<QueryDestination::CoroutineYield>(plan.query_destination.v)) {
    ctx.reg_result_cols_start = b.alloc_registers(plan.result_columns.size());
  }
  if (!plan.limit_expr && plan.limit == 0) {
    b.epilogue(vdbe::TransactionMode::Read);
  } else {
    MERIDRA_CHECK(emit_query(b, plan, ctx));
    // A SELECT without tables of its own may read them in its subqueries: it reads in a snapshot then,
    // or its reads would meet whatever the log and the file hold as other processes commit and
    // checkpoint, pages of several commits mixed.
    const bool reads = !plan.table_references.joined_tables.empty() || b.reads_main();
    b.epilogue(reads ? vdbe::TransactionMode::Read : vdbe::TransactionMode::None);
  }
  set_program_result_columns(b, plan.result_columns);
  append_table_references(b, std::move(plan.table_references));
  return Unit{};
}

}  // namespace quorl::core
