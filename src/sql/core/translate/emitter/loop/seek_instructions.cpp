/*
 * Maps the comparison kind of a seek to the virtual machine instruction that carries it out, in
 * three families: positioning a cursor, testing an index record, and comparing two registers. The
 * functions only build and return an instruction; the caller emits it, so no program, label or
 * register changes here. Cursor, registers and jump target are passed through as given.
 */
#include "sql/core/translate/emitter/loop/seek_instructions.hpp"

namespace quorl::core {

namespace insn = vdbe::insn;

// eq_only is carried by GE and LE alone, the two kinds that can land on an equal key; for GT and
// LT the flag in op is not looked at.
vdbe::Insn seek_insn(SeekKeyOperator op, bool is_index, std::size_t cursor, std::size_t start, std::size_t n,
                     BranchOffset target) {
  using K = SeekKeyOperator::Kind;
  switch (op.kind) {
    case K::GE:
      return insn::SeekGE{.is_index = is_index,
                          .cursor_id = cursor,
                          .start_reg = start,
                          .num_regs = n,
                          .target_pc = target,
                          .eq_only = op.eq_only};
    case K::GT:
      return insn::SeekGT{
          .is_index = is_index, .cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
    case K::LE:
      return insn::SeekLE{.is_index = is_index,
                          .cursor_id = cursor,
                          .start_reg = start,
                          .num_regs = n,
                          .target_pc = target,
                          .eq_only = op.eq_only};
    case K::LT:
      return insn::SeekLT{
          .is_index = is_index, .cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
  }
  return insn::SeekGE{};
}

// The kind names the comparison that ends the range, not the one a row must pass: a range read
// upwards to 10 inclusive ends with GT, so the jump is taken at the first record above 10.
vdbe::Insn idx_end_insn(SeekKeyOperator op, std::size_t cursor, std::size_t start, std::size_t n, BranchOffset target) {
  using K = SeekKeyOperator::Kind;
  switch (op.kind) {
    case K::GE: return insn::IdxGE{.cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
    case K::GT: return insn::IdxGT{.cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
    case K::LE: return insn::IdxLE{.cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
    case K::LT: return insn::IdxLT{.cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
  }
  return insn::IdxGE{};
}

// The operand order matters: lhs is the row's value and rhs the bound, so swapping them would turn
// LT into GT. What a NULL operand does is decided by the caller's flags.
vdbe::Insn rowid_end_insn(SeekKeyOperator op, std::size_t lhs, std::size_t rhs, BranchOffset target,
                          vdbe::CmpInsFlags flags, std::optional<Collation> coll) {
  using K = SeekKeyOperator::Kind;
  switch (op.kind) {
    case K::GE: return insn::Ge{.lhs = lhs, .rhs = rhs, .target_pc = target, .flags = flags, .collation = coll};
    case K::GT: return insn::Gt{.lhs = lhs, .rhs = rhs, .target_pc = target, .flags = flags, .collation = coll};
    case K::LE: return insn::Le{.lhs = lhs, .rhs = rhs, .target_pc = target, .flags = flags, .collation = coll};
    case K::LT: return insn::Lt{.lhs = lhs, .rhs = rhs, .target_pc = target, .flags = flags, .collation = coll};
  }
  return insn::Ge{};
}

}  // namespace quorl::core
