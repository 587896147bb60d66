// The sorter instructions: open an in-memory sorter, add records, sort once, and walk the sorted records
// through a pseudo cursor.
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::InvariantError;
using namespace exec;

HandlerResult op_sorter_open(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterOpen>();
  s.cursor_slot(in.cursor_id).emplace(Cursor::Storage(RecordSorter(in.order, in.collations)));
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

HandlerResult op_sorter_sort(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterSort>();
  RecordSorter& sorter = s.cursor(in.cursor_id).as_sorter();
  if (sorter.pending() == 0) return jump(s, in.pc_if_empty);
  sorter.sort();
  return advance(s);
}

HandlerResult op_sorter_data(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterData>();
  const ImmutableRecord* rec = s.cursor(in.cursor_id).as_sorter().current();
  if (rec) {
    s.reg(in.dest_reg) = Register::record(*rec);
    s.cursor(in.pseudo_cursor).as_pseudo().record = *rec;
  }
  return advance(s);
}

HandlerResult op_sorter_next(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SorterNext>();
  return branch(s, s.cursor(in.cursor_id).as_sorter().next(), in.pc_if_next);
}

}  // namespace quorl::core::vdbe
