/*
 * Emits the last steps of a row: OFFSET skip, column evaluation, duplicate check, delivery and
 * LIMIT countdown. emit_result_row runs the whole chain for a row still to be computed, while
 * emit_result_row_and_limit takes one whose columns already stand in consecutive registers. The
 * counters live in registers loaded beforehand, and every skip is a jump to a label the caller
 * resolves. VALUES lists evaluate their rows here too and share the delivery step for index and
 * sorter destinations.
 */
#include "sql/core/translate/emitter/result_row.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

}  // namespace

// Emits nothing when there is no OFFSET or it is a constant 0. For OFFSET 2 the register goes 2,
// 1, 0: two rows jump to skip, and the third finds 0 and passes.
void emit_offset_skip(ProgramBuilder& b, const SelectPlan& plan, BranchOffset skip,
                      std::optional<std::size_t> reg_offset) {
  if (plan.offset && *plan.offset > 0) {
    MERIDRA_INVARIANT(reg_offset.has_value(), "reg_offset must be Some when offset skipping is active");
  } else if (!reg_offset || !plan.offset_expr) {
    return;
  }
  b.add_comment("OFFSET");
  b.emit_insn(insn::IfPos{.reg = *reg_offset, .target_pc = skip, .decrement_by = 1});
}

// The skip is emitted only when both targets.limit_label and targets.offset_label are given.
EngineStatus emit_result_row(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan, ResultRowTargets targets,
                             std::size_t result_start) {
  // OFFSET counts distinct rows: with DISTINCT it is tested after the row is remembered (a duplicate of a
  // row OFFSET skipped came out later); otherwise before the columns are computed.
  const bool offset_first = !plan.distinctness.distinct;
  if (offset_first && targets.limit_label && targets.offset_label) {
    emit_offset_skip(b, plan, *targets.offset_label, ctx.reg_offset);
  }
  const bool hoist = std::holds_alternative<QueryDestination::ResultRows>(plan.query_destination.v);
  for (std::size_t j = 0; j < plan.result_columns.size(); ++j) {
    const auto& col = plan.result_columns[j];
    // The registers of the columns passed over here must already hold their values, since the
    // delivery below reads all of them.
    if (targets.plain_once && col.contains_aggregates.empty()) continue;
    if (hoist) MERIDRA_CHECK(translate_expr(b, &plan.table_references, col.expr, result_start + j, ctx.resolver));
    else
      MERIDRA_CHECK(
          translate_expr_no_constant_opt(b, &plan.table_references, col.expr, result_start + j, ctx.resolver));
  }
  // A duplicate jumps to the context's conflict label, so it is neither delivered nor counted by
  // OFFSET or LIMIT.
  if (plan.distinctness.distinct) {
    MERIDRA_INVARIANT(plan.distinctness.ctx.has_value(), "distinct context must exist");
    emit_skip_if_seen(b, *plan.distinctness.ctx, plan.result_columns.size(), result_start);
  }
  if (!offset_first && targets.limit_label && targets.offset_label)
    emit_offset_skip(b, plan, *targets.offset_label, ctx.reg_offset);
  return emit_result_row_and_limit(b, plan, result_start, ctx.limit_ctx, targets.limit_label);
}

EngineStatus emit_result_row_and_limit(ProgramBuilder& b, const SelectPlan& plan, std::size_t result_start,
                                       const std::optional<LimitCtx>& limit_ctx,
                                       std::optional<BranchOffset> limit_label) {
  const std::size_t n = plan.result_columns.size();
  const auto& dest = plan.query_destination.v;
  if (std::holds_alternative<QueryDestination::ResultRows>(dest)) {
    b.emit_insn(insn::ResultRow{.start_reg = result_start, .count = n});
  } else if (auto* y = std::get_if<QueryDestination::CoroutineYield>(&dest)) {
    // Yield names no result registers: the consumer has to know where the row stands. The LIMIT
    // countdown below runs when the coroutine is resumed.
    b.emit_insn(insn::Yield{.yield_reg = y->yield_reg, .end_offset = BranchOffset::offset(0)});
  } else if (auto* e = std::get_if<QueryDestination::EphemeralIndex>(&dest)) {
    const std::size_t d = b.alloc_register();
    // Affinities are applied to the registers before packing, so the index stores and compares the
    // converted values.
    if (!e->affinities.empty()) {
      b.emit_insn(insn::Affinity{.start_reg = result_start, .count = n, .affinities = e->affinities});
    }
    b.emit_insn(insn::MakeRecord{.start_reg = result_start, .count = n, .dest_reg = d, .index_name = e->index->name});
    b.emit_insn(insn::IdxInsert{.cursor_id = e->cursor_id, .record_reg = d, .unpacked_start = std::nullopt,
                                .unpacked_count = std::nullopt, .flags = vdbe::IdxInsertFlags{}});
  } else {
    auto& s = std::get<QueryDestination::Sorter>(dest);
    const std::size_t k = s.sort_key_ordinals->size();
    // The keys are copied to the k registers just before result_start, so that keys and columns
    // form one run for MakeRecord. With result_start 10 and ordinals {2, 0}, register 12 goes to 8
    // and 10 goes to 9, and the record starts at 8.
    for (std::size_t i = 0; i < k; ++i) {
      b.emit_insn(insn::Copy{
          .src_reg = result_start + (*s.sort_key_ordinals)[i], .dst_reg = result_start - k + i, .amount = 0});
    }
    b.emit_insn(insn::MakeRecord{.start_reg = result_start - k, .count = k + n, .dest_reg = s.reg_sorter_data,
                                 .index_name = std::nullopt});
    b.emit_insn(insn::SorterInsert{.cursor_id = s.cursor_id, .record_reg = s.reg_sorter_data});
    // Returns before the LIMIT countdown: rows arrive here unsorted, and stopping after the first
    // few would keep the wrong ones.
    return Unit{};
  }
  if (limit_label && (plan.limit || limit_ctx)) {
    MERIDRA_INVARIANT(limit_ctx.has_value(), "limit_ctx must be Some when any limit is active");
    // Counts after delivery: with LIMIT 3 the register goes 2, 1, 0 and the jump is taken once the
    // third row is out.
    b.emit_insn(insn::DecrJumpZero{.reg = limit_ctx->reg_limit, .target_pc = *limit_label});
  }
  return Unit{};
}

// The probe compares the plain registers, so a record is built only for a row not seen before.
// Probe and insert must cover the same registers, or later duplicates would not match.
void emit_skip_if_seen(ProgramBuilder& b, const DistinctCtx& ctx, std::size_t count, std::size_t start) {
  b.emit_insn(insn::Found{
      .cursor_id = ctx.cursor_id, .target_pc = ctx.label_on_conflict, .record_reg = start, .num_regs = count});
  const std::size_t d = b.alloc_register();
  b.emit_insn(
      insn::MakeRecord{.start_reg = start, .count = count, .dest_reg = d, .index_name = ctx.ephemeral_index_name});
  b.emit_insn(insn::IdxInsert{.cursor_id = ctx.cursor_id, .record_reg = d, .unpacked_start = std::nullopt,
                              .unpacked_count = std::nullopt, .flags = vdbe::IdxInsertFlags{}});
}

// The first row sets the width, so plan.values must not be empty. A single row, or any number for
// a coroutine, is emitted straight in line; several rows for an index or sorter go through the
// delivery step; several result rows run through a coroutine of their own. Returns the first
// register of the delivered row.
EngineResult<std::size_t> emit_values(ProgramBuilder& b, SelectPlan& plan, const ExprEnv& env) {
  const std::size_t m = plan.values.front().size();
  auto eval_row = [&](const ExprList& row, std::size_t r) -> EngineStatus {
    for (std::size_t j = 0; j < m && j < row.size(); ++j)
      MERIDRA_CHECK(translate_expr_no_constant_opt(b, nullptr, row[j], r + j, env));
    return Unit{};
  };
  const auto& dest = plan.query_destination.v;
  if (plan.values.size() == 1 || std::holds_alternative<QueryDestination::CoroutineYield>(dest)) {
    // A coroutine's caller reads each row right after its yield register (taken by the SELECT's set-up).
    auto* coroutine = std::get_if<QueryDestination::CoroutineYield>(&dest);
    const std::size_t r = coroutine ? coroutine->yield_reg + 1 : b.alloc_registers(m);
    for (auto& row : plan.values) {
      MERIDRA_CHECK(eval_row(row, r));
      if (auto* y = std::get_if<QueryDestination::CoroutineYield>(&dest)) {
        b.emit_insn(insn::Yield{.yield_reg = y->yield_reg, .end_offset = BranchOffset::offset(0)});
      } else if (std::holds_alternative<QueryDestination::ResultRows>(dest)) {
        b.emit_insn(insn::ResultRow{.start_reg = r, .count = m});
      } else {
        // No limit context and no label are passed, so no countdown is emitted for these rows.
        MERIDRA_CHECK(emit_result_row_and_limit(b, plan, r, std::nullopt, std::nullopt));
      }
    }
    return r;
  }
  if (!std::holds_alternative<QueryDestination::ResultRows>(dest)) {
    // A VALUES arm of a compound: every row goes to the arm's index or sorter.
    const std::size_t r = b.alloc_registers(m);
    for (auto& row : plan.values) {
      MERIDRA_CHECK(eval_row(row, r));
      MERIDRA_CHECK(emit_result_row_and_limit(b, plan, r, std::nullopt, std::nullopt));
    }
    return r;
  }
  const std::size_t y = b.alloc_register();
  BranchOffset after = b.allocate_label();
  BranchOffset body = b.allocate_label();
  // Control jumps over the body to after on definition; the body runs only when the loop below
  // yields into it.
  b.emit_insn(insn::InitCoroutine{.yield_reg = y, .jump_on_definition = after, .start_offset = body});
  b.resolve_label_checked(body);
  const std::size_t r = b.alloc_registers(m);
  // All rows use the same registers r onwards, one at a time: each Yield hands over the current
  // row before the next overwrites it.
  for (auto& row : plan.values) {
    MERIDRA_CHECK(eval_row(row, r));
    b.emit_insn(insn::Yield{.yield_reg = y, .end_offset = BranchOffset::offset(0)});
  }
  b.emit_insn(insn::EndCoroutine{.yield_reg = y});
  b.resolve_label_checked(after);
  // Sets the yield register to the start of the body; offset 0 means no jump, so control falls
  // into the loop.
  b.emit_insn(insn::InitCoroutine{.yield_reg = y, .jump_on_definition = BranchOffset::offset(0), .start_offset = body});
  BranchOffset done = b.allocate_label();
  BranchOffset loop = b.allocate_label();
  b.resolve_label_checked(loop);
  // Resumes the body for its next row, and jumps to done once EndCoroutine has been reached.
  b.emit_insn(insn::Yield{.yield_reg = y, .end_offset = done});
  const std::size_t o = b.alloc_registers(m);
  for (std::size_t j = 0; j < m; ++j) b.emit_insn(insn::Copy{.src_reg = r + j, .dst_reg = o + j, .amount = 0});
  b.emit_insn(insn::ResultRow{.start_reg = o, .count = m});
  b.emit_insn(insn::Goto{.target_pc = loop});
  b.resolve_label_checked(done);
  return o;
}

}  // namespace quorl::core
