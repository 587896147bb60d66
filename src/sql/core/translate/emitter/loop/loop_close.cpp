#include "sql/core/translate/emitter/loop/loop_close.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"
#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

void emit_step(ProgramBuilder& b, std::size_t cursor, IterationDirection dir, BranchOffset top) {
  if (dir == IterationDirection::Backwards) b.emit_insn(insn::Prev{.cursor_id = cursor, .pc_if_prev = top});
  else b.emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = top});
}

// Resolves l.next_row and moves the scan to its next row, back to the loop's start while there is one.
EngineStatus emit_scan_advance(ProgramBuilder& b, const JoinedTable& t, const AccessOperation::Scan& s,
                               TableCursors cursors, const TableLoopLabels& l) {
  b.resolve_label_here(l.next_row);
  switch (t.table.kind()) {
    case Table::Kind::BTree: {
      MERIDRA_INVARIANT(cursors.index || cursors.table, "Either index or table cursor must be opened");
      emit_step(b, cursors.index ? *cursors.index : *cursors.table, s.iter_dir, l.start);
      return Unit{};
    }
    case Table::Kind::Virtual:
      MERIDRA_INVARIANT(cursors.table.has_value(), "Virtual tables do not support covering indexes");
      b.emit_insn(insn::VNext{.cursor_id = *cursors.table, .pc_if_next = l.start});
      return Unit{};
    case Table::Kind::FromClauseSubquery:
      // Kept rows are read from their index; otherwise the coroutine yields the next row.
      if (cursors.index) emit_step(b, *cursors.index, s.iter_dir, l.start);
      else b.emit_insn(insn::Goto{.target_pc = l.start});
      return Unit{};
    default: return Err{EngineError::internal("Unsupported table reference type in a loop")};
  }
}

// Whether the seek takes every column of a WITHOUT ROWID table's key by one value: its PRIMARY KEY holds
// that value once at most, so there is no next row to step to (as for one rowid).
bool seeks_one_key(const JoinedTable& t, const AccessOperation::Seek& s) {
  const SeekDef& def = s.seek_def;
  if (s.index || !table_key_index(t.table) || def.key.size() != table_key_width(t.table)) return false;
  return std::all_of(def.constraint_ops.begin(), def.constraint_ops.end(),
                     [](parser::Operator op) { return op == parser::Operator::Equals; });
}

// Resolves l.next_row and moves the seek to its next row; at the end of its range an IN list seek goes on
// with its next value.
EngineStatus emit_seek_advance(ProgramBuilder& b, const JoinedTable& t, TableCursors cursors,
                               const TableLoopLabels& l) {
  if (t.table.subquery() && !cursors.index) {
    return Err{EngineError::internal("a subquery is sought only in its kept rows")};
  }
  b.resolve_label_here(l.next_row);
  const auto* s = std::get_if<AccessOperation::Seek>(&t.op.v);
  if (!s) return Unit{};
  MERIDRA_INVARIANT(cursors.index || cursors.table, "Either index or table cursor must be opened");
  if (!seeks_one_key(t, *s)) {
    emit_step(b, cursors.index ? *cursors.index : *cursors.table, s->seek_def.iter_dir, l.start);
  }
  if (const auto& in = l.in_list) {
    b.resolve_label_checked(in->next);
    emit_step(b, in->cursor, in->backwards ? IterationDirection::Backwards : IterationDirection::Forwards, in->top);
  }
  return Unit{};
}

// An unmatched row of the left table gets one pass through the body with this table's row of NULLs.
void emit_left_join_null_row(ProgramBuilder& b, const JoinedTable& t, TableCursors cursors, const LeftJoinMeta& left) {
  b.resolve_label_here(left.label_check_match);
  BranchOffset done = b.allocate_label();
  b.emit_insn(insn::IfPos{.reg = left.reg_match_flag, .target_pc = done, .decrement_by = 0});
  if (cursors.table) b.emit_insn(insn::NullRow{.cursor_id = *cursors.table});
  if (cursors.index) b.emit_insn(insn::NullRow{.cursor_id = *cursors.index});
  // A subquery's row lives in its result registers, which still hold its last row: they are the
  // row of NULLs.
  if (const auto* sub = t.table.subquery(); sub && sub->result_columns_start_reg && !sub->columns.empty()) {
    const std::size_t first = *sub->result_columns_start_reg;
    const std::size_t n = sub->columns.size();
    b.emit_insn(
        insn::Null{.dest = first, .dest_end = n > 1 ? std::optional<std::size_t>(first + n - 1) : std::nullopt});
  }
  b.emit_insn(insn::Goto{.target_pc = left.label_set_match});
  b.resolve_label_checked(done);
}

}  // namespace

EngineStatus close_table_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                              const std::vector<JoinOrderMember>& join_order) {
  for (std::size_t k = join_order.size(); k-- > 0;) {
    const std::size_t original_idx = join_order[k].original_idx;
    const JoinedTable& t = refs.joined_tables[original_idx];
    MERIDRA_INVARIANT(original_idx < ctx.loop_labels.size(), "source has no loop labels");
    const TableLoopLabels& l = ctx.loop_labels[original_idx];
    const TableCursors cursors = find_cursor_ids(t, b);
    if (auto* s = std::get_if<AccessOperation::Scan>(&t.op.v)) {
      MERIDRA_CHECK(emit_scan_advance(b, t, *s, cursors, l));
    } else {
      MERIDRA_CHECK(emit_seek_advance(b, t, cursors, l));
    }
    b.resolve_label_checked(l.exit);
    if (t.is_outer_join_rhs()) {
      const auto& left = ctx.meta_left_joins[original_idx];
      MERIDRA_INVARIANT(left.has_value(), "a LEFT JOIN table has its match state");
      emit_left_join_null_row(b, t, cursors, *left);
    }
  }
  return Unit{};
}

}  // namespace quorl::core
