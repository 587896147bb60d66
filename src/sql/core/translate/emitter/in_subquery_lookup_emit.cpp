#include "sql/core/translate/emitter/in_subquery_lookup_emit.hpp"

#include <string>

namespace quorl::core {

namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using vdbe::CursorType;

void emit_in_subquery_lookup(vdbe::ProgramBuilder& b, const InSubqueryLookup& lookup, std::size_t lhs,
                             std::size_t target, bool negated) {
  const bool by_rowid = !lookup.index;
  const std::size_t cursor = b.alloc_cursor_id(by_rowid ? CursorType::btree_table(lookup.table)
                                                        : CursorType::btree_index(lookup.index));
  // The cursor is opened once per run (and per firing of a trigger); each evaluation seeks from the root,
  // so it reads what the statement and its triggers wrote since.
  const BranchOffset opened = b.allocate_label();
  b.emit_insn(insn::Once{.target_pc_when_reentered = opened});
  b.emit_insn(insn::OpenRead{.cursor_id = cursor,
                             .root_page = by_rowid ? lookup.table->root_page : lookup.index->root_page,
                             .db = lookup.table->db_index});
  b.resolve_label_checked(opened);
  // first: the column's entry at the end of the index where NULLs sort, which holds a NULL when any entry
  // does (the start of an ascending column, the end of a descending one); key: the left value under the
  // comparison's affinity.
  const std::size_t first = b.alloc_register();
  const std::size_t key = b.alloc_register();
  const BranchOffset empty = b.allocate_label(), null = b.allocate_label(), found = b.allocate_label(),
                     missing = b.allocate_label(), done = b.allocate_label();
  if (!by_rowid && lookup.index->columns.front().order == SortOrder::Desc) {
    b.emit_insn(insn::Last{.cursor_id = cursor, .pc_if_empty = empty});
  } else {
    b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = empty});
  }
  if (!by_rowid) b.emit_insn(insn::Column{.cursor_id = cursor, .column = 0, .dest = first, .default_ = std::nullopt});
  b.emit_insn(insn::IsNull{.reg = lhs, .target_pc = null});
  b.emit_insn(insn::Copy{.src_reg = lhs, .dst_reg = key, .amount = 0});
  if (lookup.affinity != Affinity::Blob) {
    const std::string letter(1, affinity_letter(lookup.affinity));
    b.emit_insn(insn::Affinity{.start_reg = key, .count = 1, .affinities = letter});
  }
  if (by_rowid) {
    b.emit_insn(insn::SeekRowid{.cursor_id = cursor, .src_reg = key, .target_pc = missing});
    b.emit_insn(insn::Goto{.target_pc = found});
  } else {
    b.emit_insn(insn::Found{.cursor_id = cursor, .target_pc = found, .record_reg = key, .num_regs = 1});
  }
  b.resolve_label_checked(missing);
  // A value equal to no row's is still NULL against a NULL of the column: that NULL might have been it.
  if (!by_rowid) b.emit_insn(insn::IsNull{.reg = first, .target_pc = null});
  emit_in_answers(b, InAnswerLabels{found, null, empty, done}, target, negated);
}

void emit_in_answers(vdbe::ProgramBuilder& b, const InAnswerLabels& at, std::size_t target, bool negated) {
  b.emit_insn(insn::Integer{.value = negated ? 1 : 0, .dest = target});
  b.emit_insn(insn::Goto{.target_pc = at.done});
  b.resolve_label_checked(at.found);
  b.emit_insn(insn::Integer{.value = negated ? 0 : 1, .dest = target});
  b.emit_insn(insn::Goto{.target_pc = at.done});
  b.resolve_label_checked(at.null);
  b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
  b.emit_insn(insn::Goto{.target_pc = at.done});
  // IN over no rows is false (NOT IN true) whatever the left side holds, NULL included.
  b.resolve_label_checked(at.empty);
  b.emit_insn(insn::Integer{.value = negated ? 1 : 0, .dest = target});
  b.resolve_label_checked(at.done);
}

}  // namespace quorl::core
