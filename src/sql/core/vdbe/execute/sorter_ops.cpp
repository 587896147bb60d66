// The sorter instructions: open an in-memory sorter, add records, sort once, and walk the sorted records
// through a pseudo cursor.
#include <array>
#include <span>
#include <vector>

#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::InvariantError;
using namespace exec;

HandlerResult op_sorter_open(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterOpen>();
  RecordSorter sorter(in.order, in.collations);
  // The rows a LIMIT (plus its OFFSET) lets through; a negative count is no limit.
  if (in.keep_reg) {
    const Value& keep = s.value(*in.keep_reg);
    if (keep.is_integer() && keep.as_integer() > 0) sorter.keep_first(static_cast<std::size_t>(keep.as_integer()));
  }
  s.cursor_slot(in.cursor_id).emplace(Cursor::Storage(std::move(sorter)));
  return advance(s);
}

HandlerResult op_sorter_insert(const Program&, ProgramState& s, const Insn& i, const PagerRef&,
                               const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterInsert>();
  RecordSorter& sorter = s.cursor(in.cursor_id).as_sorter();
  const ImmutableRecord* rec = s.reg(in.record_reg).record_if();
  if (!rec) throw InvariantError("SorterInsert on non-record register");
  MERIDRA_CHECK(sorter.insert(*rec));
  return advance(s);
}

HandlerResult op_sorter_skip(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterSkip>();
  const RecordSorter& sorter = s.cursor(in.cursor_id).as_sorter();
  if (in.key_count != sorter.key_count()) throw InvariantError("SorterSkip compares other keys than its sorter's");
  // A few keys are viewed on the stack; rows are skipped here once per row read.
  std::array<ValueRef, 8> few;
  std::vector<ValueRef> many(in.key_count > few.size() ? in.key_count : 0);
  const std::span<ValueRef> keys =
      many.empty() ? std::span<ValueRef>(few.data(), in.key_count) : std::span<ValueRef>(many);
  for (std::size_t k = 0; k < in.key_count; ++k) keys[k] = ValueRef::of(s.value(in.key_reg + k));
  return branch(s, !sorter.keeps(keys), in.target_pc);
}

HandlerResult op_sorter_sort(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterSort>();
  RecordSorter& sorter = s.cursor(in.cursor_id).as_sorter();
  if (sorter.pending() == 0) return jump(s, in.pc_if_empty);
  sorter.sort();
  return advance(s);
}

HandlerResult op_sorter_data(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterData>();
  const RecordArena::Stored* rec = s.cursor(in.cursor_id).as_sorter().current();
  if (rec) {
    // Both copies go into the storage of the row before, which a sorted run fills again and again.
    Register& dest = s.reg(in.dest_reg);
    if (!dest.record_if()) dest = Register::record(ImmutableRecord());
    dest.record_if()->assign_copy(rec->payload(), rec->values());
    std::optional<ImmutableRecord>& pseudo = s.cursor(in.pseudo_cursor).as_pseudo().record;
    if (!pseudo) pseudo.emplace();
    pseudo->assign_copy(rec->payload(), rec->values());
  }
  return advance(s);
}

HandlerResult op_sorter_next(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterNext>();
  return branch(s, s.cursor(in.cursor_id).as_sorter().next(), in.pc_if_next);
}

}  // namespace quorl::core::vdbe
