// Completing a DeferredSeek: the table cursor is moved to the row of the index cursor's current entry
// only when one of its values is first read (Column, RowId) or the row under it is deleted (Delete). An
// instruction that positions the cursor itself (a seek by key, Rewind, Last, an insertion, opening or
// closing it) drops the pending seek: the row it names is no longer the row the program means. Such an
// instruction ends the row of NULLs NullRow set as well: the cursor stands on a row of its tree again.
#pragma once

#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/program_state.hpp"

namespace quorl::core::vdbe::exec {

// Positions cursor `cursor_id` when a deferred seek is pending on it, and clears the pending entry.
EngineStatus finish_deferred_seek(const Program& program, ProgramState& state, std::size_t cursor_id);
inline EngineStatus complete_deferred_seek(const Program& program, ProgramState& state, std::size_t cursor_id) {
  if (cursor_id >= state.pending_seeks.size() || !state.pending_seeks[cursor_id]) return meridra::common::Unit{};
  return finish_deferred_seek(program, state, cursor_id);
}

// Forgets a deferred seek pending on cursor `cursor_id`, if any.
inline void drop_deferred_seek(ProgramState& state, std::size_t cursor_id) {
  if (cursor_id < state.pending_seeks.size()) state.pending_seeks[cursor_id].reset();
}

// The slot of B-tree cursor `cursor_id`, made ready for an instruction that positions the cursor itself:
// the pending seek is dropped and the row of NULLs ends. A LEFT JOIN leaves its optional side on the row
// of NULLs after an outer row without a match; the next walk of that table (an automatic index built
// again for the next outer row) must read its rows, not that NULL row once per entry.
inline BTreeSlot& position_cursor(ProgramState& state, std::size_t cursor_id) {
  drop_deferred_seek(state, cursor_id);
  BTreeSlot& slot = state.cursor(cursor_id).as_btree();
  slot.null_row = false;
  return slot;
}

}  // namespace quorl::core::vdbe::exec
