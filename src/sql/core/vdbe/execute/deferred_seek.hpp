// Completing a DeferredSeek: the table cursor is moved to the row of the index cursor's current entry
// only when one of its values is first read (Column, RowId) or the row under it is deleted (Delete). An
// instruction that positions the cursor itself (a seek by key, Rewind, Last, an insertion, opening or
// closing it) drops the pending seek: the row it names is no longer the row the program means.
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

}  // namespace quorl::core::vdbe::exec
