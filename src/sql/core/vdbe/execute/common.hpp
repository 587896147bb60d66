// What the handlers share: moving the pc, reaching the program's connection and cursor kinds, and
// taking a cursor of the kind an instruction expects. Used only by the files of execute/.
#pragma once

#include "common/invariant.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/program_state.hpp"

namespace quorl::core::vdbe::exec {

inline constexpr InsnFunctionStepResult kStep = InsnFunctionStepResult::Step;

inline HandlerResult advance(ProgramState& s) {
  ++s.pc;
  return kStep;
}

inline HandlerResult jump(ProgramState& s, const BranchOffset& target) {
  s.pc = target.target_index();
  return kStep;
}

// Jumps to `target` when `take`, else continues with the next instruction.
inline HandlerResult branch(ProgramState& s, bool take, const BranchOffset& target) {
  if (take) return jump(s, target);
  return advance(s);
}

// The connection the execution runs on (ProgramState::connection_for); without one, connection
// instructions cannot run.
ConnectionState& connection(const Program& program, const ProgramState& s);

// The connection's value_length_limit; kMaxValueLength for an execution without a connection.
std::size_t value_length_limit(const Program& program, const ProgramState& s);

// OK unless `v` is a text or blob longer than value_length_limit ("string or blob too big").
EngineStatus check_built_value(const Program& program, const ProgramState& s, const Value& v);

// The kind the builder recorded for cursor `id`.
const CursorType& cursor_type(const Program& program, std::size_t id);

// The B-tree cursor in slot `id`.
inline BTreeCursor& btree(ProgramState& s, std::size_t id) { return *s.cursor(id).as_btree().cursor; }

// The values of registers [start, start + n) as a key, viewed in place (each must hold a value).
std::vector<ValueRef> register_key(const ProgramState& s, std::size_t start, std::size_t n);

// Refuses a pseudo, sorter or virtual-table cursor for an instruction that moves B-tree cursors
// ("<Insn> on pseudo cursor", ...).
void expect_btree_type(const Program& program, std::size_t id, const char* insn_name);

}  // namespace quorl::core::vdbe::exec
