#include "sql/core/translate/emitter/delete_wide_range.hpp"

#include "sql/core/translate/emitter/delete_row.hpp"
#include "sql/core/translate/emitter/main_loop.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;
namespace insn = vdbe::insn;

// The keys collected before the table's size is looked at, where the range could not be estimated: a
// narrow range never pays for the look, which reads the table's interior pages and costs about what
// removing some twenty rows costs (0.1 ms over 2^20 rows), a fifth at most of what the range has cost by
// then.
constexpr std::int64_t kFirstKeys = 128;
// A range turns to the walk once it has collected a key for every sixty rows of the table. Measured with
// bench/sql_delete_range_bench.cpp (2^20 rows in memory): the walk spends about 0.1 us a row it passes
// and 2 us a row it removes; through the index a row costs about 4.4 us, of which about 1.8 us, the
// index read and the key kept, are lost at a turn. A turn after a sixtieth of the table adds about a
// tenth to a walk that removes a tenth of the table, and less to a wider one.
constexpr std::int64_t kWalkRowsPerKey = 60;
// An estimated range of a twenty-fourth of the index or more is walked: there the two plans cost the same
// (0.1 us for every row passed against 4.4 - 2 us for every row removed), and either costs at most a
// fifth more than the other from about a thirtieth to a sixteenth of the table, which an estimate off
// by a quarter keeps within.
constexpr std::int64_t kIndexEntriesPerWideRange = 24;

}  // namespace

WideRangeTurn start_wide_range_turn(ProgramBuilder& b) {
  WideRangeTurn turn{b.alloc_register(), b.alloc_register(), b.alloc_register(), b.allocate_label()};
  b.emit_insn(insn::Integer{.value = 1, .dest = turn.budget});
  b.emit_insn(insn::Integer{.value = 0, .dest = turn.estimated});
  b.emit_insn(insn::Integer{.value = 0, .dest = turn.looked});
  return turn;
}

void emit_wide_range_check(ProgramBuilder& b, const WideRangeTurn& turn, std::size_t table_cursor,
                           std::optional<std::size_t> index_cursor, const std::optional<RangeEnd>& end) {
  const BranchOffset spent = b.allocate_label(), go_on = b.allocate_label(), count = b.allocate_label();
  b.emit_insn(insn::DecrJumpZero{.reg = turn.budget, .target_pc = spent});
  b.emit_insn(insn::Goto{.target_pc = go_on});
  b.resolve_label_checked(spent);
  // The budget runs out at the first key; then, after the estimate, when the keys pass what it allowed,
  // or without one after the first keys and when the keys would cost the walk.
  b.emit_insn(insn::If{.reg = turn.estimated, .target_pc = turn.wide, .jump_if_null = false});
  b.emit_insn(insn::If{.reg = turn.looked, .target_pc = count, .jump_if_null = false});
  b.emit_insn(insn::Integer{.value = 1, .dest = turn.looked});
  const std::size_t factor = b.alloc_register();
  if (end && index_cursor) {
    const BranchOffset unsure = b.allocate_label();
    const std::size_t range = b.alloc_registers(2), entries = range + 1, scaled = b.alloc_register();
    b.emit_insn(insn::RangeEstimate{.cursor_id = *index_cursor, .start_reg = end->key_reg, .num_regs = end->width,
                                    .backwards = end->backwards, .past_equal = end->past_equal, .dest = range});
    b.emit_insn(insn::IsNull{.reg = range, .target_pc = unsure});
    b.emit_insn(insn::Integer{.value = kIndexEntriesPerWideRange, .dest = factor});
    b.emit_insn(insn::Multiply{.lhs = range, .rhs = factor, .dest = scaled});
    b.emit_insn(insn::Ge{.lhs = scaled, .rhs = entries, .target_pc = turn.wide, .flags = {}, .collation = {}});
    // Narrow: the keys may still pass the estimate and a twenty-fourth of the index before the turn.
    b.emit_insn(insn::Divide{.lhs = entries, .rhs = factor, .dest = turn.budget});
    b.emit_insn(insn::Add{.lhs = turn.budget, .rhs = range, .dest = turn.budget});
    b.emit_insn(insn::Integer{.value = 1, .dest = turn.estimated});
    b.emit_insn(insn::Goto{.target_pc = go_on});
    b.resolve_label_checked(unsure);
  }
  b.emit_insn(insn::Integer{.value = kFirstKeys - 1, .dest = turn.budget});
  b.emit_insn(insn::Goto{.target_pc = go_on});
  b.resolve_label_checked(count);
  b.emit_insn(insn::Integer{.value = 1, .dest = turn.estimated});
  const std::size_t rows = b.alloc_register();
  b.emit_insn(insn::Count{.cursor_id = table_cursor, .target_reg = rows, .exact = false});
  b.emit_insn(insn::Integer{.value = kWalkRowsPerKey, .dest = factor});
  b.emit_insn(insn::Divide{.lhs = rows, .rhs = factor, .dest = turn.budget});
  b.emit_insn(insn::Integer{.value = kFirstKeys, .dest = factor});
  b.emit_insn(insn::Subtract{.lhs = turn.budget, .rhs = factor, .dest = turn.budget});
  b.emit_insn(insn::IfPos{.reg = turn.budget, .target_pc = go_on, .decrement_by = 0});
  b.emit_insn(insn::Goto{.target_pc = turn.wide});
  b.resolve_label_checked(go_on);
}

EngineStatus emit_walk_after_wide_range(ProgramBuilder& b, EmitContext& ctx, DeletePlan& plan, const Schema& schema,
                                        const std::vector<JoinOrderMember>& order, const WideRangeTurn& turn) {
  b.resolve_label_checked(turn.wide);
  // The terms the index's seek stood for are tested on each row; testing a term that holds on every row
  // (a constant one) again changes nothing.
  for (WhereTerm& t : plan.where_clause) t.consumed = false;
  ctx.loop_labels.front() =
      TableLoopLabels{b.allocate_label(), b.allocate_label(), b.allocate_label(), std::nullopt, std::nullopt};
  MERIDRA_CHECK(open_table_loop(b, ctx, plan.table_references, order, plan.where_clause, std::nullopt, std::nullopt));
  MERIDRA_CHECK(emit_delete_row(b, plan, ctx, schema));
  MERIDRA_CHECK(close_table_loop(b, ctx, plan.table_references, order));
  return Unit{};
}

}  // namespace quorl::core
