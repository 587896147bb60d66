/*
 * Puts a full scan on its first row and marks the point to which the loop's end jumps back. Where
 * that point lies depends on how the source advances: b-tree and virtual cursors are moved by the
 * loop's end, so the start label follows the positioning instruction, while a coroutine advances
 * at the label itself. An empty source leaves through the exit label.
 */
#include "sql/core/translate/emitter/loop/scan_head.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/loop/kept_subquery.hpp"
#include "sql/core/translate/emitter/loop/virtual_table_filter.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

EngineStatus open_subquery_coroutine(ProgramBuilder& b, const JoinedTable& t, TableCursors cursors,
                                     const TableLoopLabels& l) {
  if (cursors.index) {
    const Index& index = *t.op.index();
    // The null seek definition marks a plain scan of the kept rows; a seek passes its own
    // definition here.
    MERIDRA_CHECK(keep_subquery_rows(b, t, index, nullptr, *cursors.index));
    b.emit_insn(insn::Rewind{.cursor_id = *cursors.index, .pc_if_empty = l.exit});
    // The label precedes the read, so the result registers are filled again after each step of the
    // index cursor.
    b.resolve_label_checked(l.start);
    return read_kept_row(b, t, index, *cursors.index);
  }
  const QueryDestination::CoroutineYield* y = subquery_coroutine(t);
  if (!y) return Err{EngineError::parse("subquery table has no coroutine destination")};
  // Offset 0 means no jump: control falls through to the loop. This runs on each entry to the
  // loop, so for every outer row the subquery starts again from its beginning.
  b.emit_insn(insn::InitCoroutine{.yield_reg = y->yield_reg, .jump_on_definition = BranchOffset::offset(0),
                                  .start_offset = y->coroutine_implementation_start});
  // The loop's end is a plain Goto to this label, so the Yield must come after it; with the label
  // below the Yield the loop would repeat one row forever.
  b.resolve_label_checked(l.start);
  b.emit_insn(insn::Yield{.yield_reg = y->yield_reg, .end_offset = l.exit});
  return Unit{};
}

// A table-valued function takes its arguments as written, with no constraints offered to it.
EngineStatus open_table_valued_function(LoopNest& nest, const VirtualTable& vt, std::size_t cursor,
                                        const TableLoopLabels& l) {
  ProgramBuilder& b = nest.b;
  // Without arguments no register is reserved, and the count of 0 means none is read from this
  // position.
  std::size_t argc = 0, args = b.next_free_register();
  if (vt.args) {
    argc = vt.args->size();
    // The arguments must lie side by side: three of them starting at register 7 fill 7, 8 and 9.
    // They are computed at the loop head, so they can use the current rows of outer loops.
    args = b.alloc_registers(argc);
    for (std::size_t i = 0; i < argc; ++i)
      MERIDRA_CHECK(translate_expr(b, &nest.refs, *(*vt.args)[i], args + i, nest.ctx.resolver));
  }
  b.emit_insn(insn::VFilter{.cursor_id = cursor,
                            .pc_if_empty = l.exit,
                            .arg_count = argc,
                            .args_reg = args,
                            .idx_str = std::nullopt,
                            .idx_num = 0});
  b.resolve_label_checked(l.start);
  return Unit{};
}

}  // namespace

EngineStatus open_scan(LoopNest& nest, const JoinedTable& t, const AccessOperation::Scan& s, TableCursors cursors,
                       const TableLoopLabels& l) {
  ProgramBuilder& b = nest.b;
  switch (t.table.kind()) {
    case Table::Kind::BTree: {
      MERIDRA_INVARIANT(cursors.index || cursors.table, "Either index or table cursor must be opened");
      // The index leads when both cursors exist, and the loop's end makes the same choice;
      // stepping the other cursor would break the scan.
      const std::size_t cursor = cursors.index ? *cursors.index : *cursors.table;
      // The direction must match the step at the loop's end: over keys 1, 2, 3 a backward scan
      // starts at 3 with Last, and Prev then gives 2 and 1.
      if (s.iter_dir == IterationDirection::Backwards)
        b.emit_insn(insn::Last{.cursor_id = cursor, .pc_if_empty = l.exit});
      else b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = l.exit});
      b.resolve_label_checked(l.start);
      return Unit{};
    }
    case Table::Kind::Pseudo: return Err{EngineError::internal("Pseudo tables should not loop")};
    case Table::Kind::View:
      return Err{EngineError::parse("view must be expanded into a subquery before the main loop")};
    case Table::Kind::FromClauseSubquery: return open_subquery_coroutine(b, t, cursors, l);
    case Table::Kind::Virtual: {
      MERIDRA_INVARIANT(cursors.table.has_value(), "Virtual tables do not support covering indexes");
      auto vt = t.table.virtual_table();
      if (vt->kind == VirtualTable::Kind::TableValuedFunction)
        return open_table_valued_function(nest, *vt, *cursors.table, l);
      return open_virtual_table_filter(nest, t, *vt, *cursors.table, l);
    }
  }
  return Unit{};
}

}  // namespace quorl::core
