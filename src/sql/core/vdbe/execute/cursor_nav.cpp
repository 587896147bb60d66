// Walking B-tree cursors: Rewind and Last fall into the loop body and jump when the tree is empty; Next
// and Prev jump back while rows remain. A row of NULLs (NullRow, the unmatched row of a LEFT JOIN) is the
// last row of its loop: Next and Prev after it fall through wherever the B-tree cursor was left, since an
// earlier seek may have left it before rows that belong to no one. Count counts a tree's entries (or
// estimates them from its interior pages), RangeEstimate the entries of an index range; Once lets code run
// once per execution.
#include <utility>

#include "sql/core/storage/btree/entry_estimate.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/deferred_seek.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using namespace exec;

HandlerResult op_rewind(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Rewind>();
  expect_btree_type(p, in.cursor_id, "Rewind");
  BTreeSlot& slot = position_cursor(s, in.cursor_id);
  MERIDRA_TRY(bool on_row, slot.cursor->rewind());
  return branch(s, !on_row, in.pc_if_empty);
}

HandlerResult op_last(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Last>();
  expect_btree_type(p, in.cursor_id, "Last");
  BTreeSlot& slot = position_cursor(s, in.cursor_id);
  MERIDRA_TRY(bool on_row, slot.cursor->last());
  return branch(s, !on_row, in.pc_if_empty);
}

HandlerResult op_next(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Next>();
  expect_btree_type(p, in.cursor_id, "Next");
  BTreeSlot& slot = s.cursor(in.cursor_id).as_btree();
  if (std::exchange(slot.null_row, false)) return advance(s);
  MERIDRA_TRY(bool on_row, slot.cursor->next());
  return branch(s, on_row, in.pc_if_next);
}

HandlerResult op_prev(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Prev>();
  expect_btree_type(p, in.cursor_id, "Prev");
  BTreeSlot& slot = s.cursor(in.cursor_id).as_btree();
  if (std::exchange(slot.null_row, false)) return advance(s);
  MERIDRA_TRY(bool on_row, slot.cursor->prev());
  return branch(s, on_row, in.pc_if_prev);
}

HandlerResult op_count(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Count>();
  expect_btree_type(p, in.cursor_id, "Count");
  BTreeCursor& c = btree(s, in.cursor_id);
  MERIDRA_TRY(std::uint64_t n, in.exact ? c.count() : estimate_btree_entries(c.pager(), c.root_page()));
  s.set(in.target_reg, Value::integer(static_cast<std::int64_t>(n)));
  return advance(s);
}

HandlerResult op_range_estimate(const Program& p, ProgramState& s, const Insn& i, const PagerRef&,
                                const MvccStoreRef&) {
  const auto& in = i.expect<insn::RangeEstimate>();
  expect_btree_type(p, in.cursor_id, "RangeEstimate");
  // The seek that finds where the range ends: the first entry the end test stops at.
  const SeekOperator op = in.backwards ? (in.past_equal ? SeekOperator::LT : SeekOperator::LE)
                                       : (in.past_equal ? SeekOperator::GT : SeekOperator::GE);
  const std::vector<ValueRef> key = register_key(s, in.start_reg, in.num_regs);
  std::optional<std::span<const ValueRef>> end;
  if (in.num_regs > 0) end = std::span<const ValueRef>(key);
  MERIDRA_TRY(std::optional<RangeEntries> r, btree(s, in.cursor_id).estimate_range(end, op));
  auto number = [&](std::uint64_t n) { return r ? Value::integer(static_cast<std::int64_t>(n)) : Value::null(); };
  s.set(in.dest, number(r ? r->between : 0));
  s.set(in.dest + 1, number(r ? r->total : 0));
  return advance(s);
}

HandlerResult op_once(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Once>();
  if (s.once_seen(s.pc)) return jump(s, in.target_pc_when_reentered);
  return advance(s);
}

HandlerResult op_reset_once(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::ResetOnce>();
  s.forget_once(in.first.target_index(), in.end.target_index());
  return advance(s);
}

}  // namespace quorl::core::vdbe
