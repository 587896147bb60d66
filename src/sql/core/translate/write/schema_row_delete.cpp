/*
 * Emits one pass over a schema table that deletes the rows matching a name and, if asked, a type.
 * The values to compare with are loaded before the loop, and rows that fail a test jump to the
 * Next instruction. A result register starts at 0 and becomes 1 on a deletion, so the caller can
 * tell whether anything matched.
 */
#include "sql/core/translate/write/schema_row_delete.hpp"

namespace quorl::core {

namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using vdbe::CmpInsFlags;

std::size_t emit_delete_schema_rows(vdbe::ProgramBuilder& b, std::size_t cursor, const SchemaRowSelector& selector) {
  const std::size_t deleted = b.alloc_register();
  // Set before Rewind, so an empty table still leaves a defined 0.
  b.emit_insn(insn::Integer{.value = 0, .dest = deleted});
  const std::size_t name = b.alloc_register();
  b.emit_insn(insn::String8{.value = selector.name, .dest = name});
  b.mark_last_insn_constant();
  std::optional<std::size_t> type;
  if (selector.type) {
    type = b.alloc_register();
    b.emit_insn(insn::String8{.value = *selector.type, .dest = *type});
    b.mark_last_insn_constant();
  }
  const std::size_t column = b.alloc_register();

  const BranchOffset end = b.allocate_label();
  const BranchOffset loop = b.allocate_label();
  const BranchOffset skip = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  b.emit_column(cursor, selector.name_column, column);
  // A NULL name counts as a mismatch and skips the row. NoCase makes a selector name of T1 match a
  // stored t1.
  b.emit_insn(insn::Ne{.lhs = column, .rhs = name, .target_pc = skip, .flags = CmpInsFlags{}.with_jump_if_null(),
                       .collation = Collation::NoCase});
  if (type) {
    // The name test is finished by now, so its register is reused for the type in column 0.
    b.emit_column(cursor, 0, column);
    if (selector.type_equal) {
      b.emit_insn(insn::Ne{.lhs = column, .rhs = *type, .target_pc = skip,
                           .flags = CmpInsFlags{}.with_jump_if_null(), .collation = Collation::Binary});
    } else {
      // Here the named type is the one spared: with type trigger, a table's own row and its index
      // rows are deleted and its trigger rows stay. Without the jump on NULL, a row with a NULL
      // type is deleted as well.
      b.emit_insn(insn::Eq{.lhs = column, .rhs = *type, .target_pc = skip, .flags = CmpInsFlags{},
                           .collation = Collation::Binary});
    }
  }
  b.emit_insn(insn::Delete{.cursor_id = cursor});
  b.emit_insn(insn::Integer{.value = 1, .dest = deleted});
  b.resolve_label_here(skip);
  b.emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = loop});
  b.resolve_label_checked(end);
  return deleted;
}

}  // namespace quorl::core
