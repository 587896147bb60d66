#include "sql/core/translate/emitter/delete_wide_range.hpp"

#include "sql/core/translate/emitter/delete_row.hpp"
#include "sql/core/translate/emitter/main_loop.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;
namespace insn = vdbe::insn;

// The keys collected before the table's size is looked at: a narrow range never pays for the look, which
// reads the table's interior pages and costs about what removing some twenty rows costs (0.1 ms over 2^20
// rows), a fifth at most of what the range has cost by then.
constexpr std::int64_t kFirstKeys = 128;
// A range turns to the walk once it has collected a key for every sixty rows of the table. Measured with
// bench/sql_delete_range_bench.cpp (2^20 rows in memory): the walk spends about 0.1 us a row it passes
// and 2 us a row it removes; through the index a row costs about 4.4 us, of which about 1.8 us, the
// index read and the key kept, are lost at a turn. A turn after a sixtieth of the table adds about a
// tenth to a walk that removes a tenth of the table, and less to a wider one.
constexpr std::int64_t kWalkRowsPerKey = 60;

}  // namespace

WideRangeTurn start_wide_range_turn(ProgramBuilder& b) {
  WideRangeTurn turn{b.alloc_register(), b.alloc_register(), b.allocate_label()};
  b.emit_insn(insn::Integer{.value = kFirstKeys, .dest = turn.budget});
  b.emit_insn(insn::Integer{.value = 0, .dest = turn.estimated});
  return turn;
}

void emit_wide_range_check(ProgramBuilder& b, const WideRangeTurn& turn, std::size_t table_cursor) {
  const BranchOffset spent = b.allocate_label(), go_on = b.allocate_label();
  b.emit_insn(insn::DecrJumpZero{.reg = turn.budget, .target_pc = spent});
  b.emit_insn(insn::Goto{.target_pc = go_on});
  b.resolve_label_checked(spent);
  // The budget runs out twice: after the first keys, and when the keys would cost the walk.
  b.emit_insn(insn::If{.reg = turn.estimated, .target_pc = turn.wide, .jump_if_null = false});
  b.emit_insn(insn::Integer{.value = 1, .dest = turn.estimated});
  const std::size_t rows = b.alloc_register(), factor = b.alloc_register();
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
  ctx.loop_labels.front() = TableLoopLabels{b.allocate_label(), b.allocate_label(), b.allocate_label(), std::nullopt};
  MERIDRA_CHECK(open_table_loop(b, ctx, plan.table_references, order, plan.where_clause, std::nullopt, std::nullopt));
  MERIDRA_CHECK(emit_delete_row(b, plan, ctx, schema));
  MERIDRA_CHECK(close_table_loop(b, ctx, plan.table_references, order));
  return Unit{};
}

}  // namespace quorl::core
