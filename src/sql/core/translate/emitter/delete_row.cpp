/*
 * Emits the part of a DELETE's main loop that handles one row the loop's cursor is on. The order
 * is fixed by what each step reads: OFFSET, the rowid and old values, BEFORE triggers, the values
 * for RETURNING, the removal from indexes and table, the RETURNING row, AFTER triggers and last
 * the LIMIT. Values needed after the removal are put into registers before it. No cursor is opened
 * here, so the table's and its indexes' must be open already.
 */
#include "sql/core/translate/emitter/delete_row.hpp"

#include <algorithm>

#include "sql/core/translate/emitter/write_loop.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/write/index_key.hpp"
#include "sql/core/translate/write/returning.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// The row's values for RETURNING, read before the row goes (the rowid alias's from the rowid).
std::size_t emit_row_values(ProgramBuilder& b, const JoinedTable& t, std::size_t table_cursor, std::size_t rowid) {
  // At least one register is requested even for an empty column list.
  const auto& columns = t.table.column_list();
  const std::size_t c = b.alloc_registers(std::max<std::size_t>(columns.size(), 1));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (t.table.kind() == Table::Kind::Virtual)
      b.emit_insn(insn::VColumn{.cursor_id = table_cursor, .column = i, .dest = c + i});
    else if (columns[i].is_rowid_alias) b.emit_insn(insn::Copy{.src_reg = rowid, .dst_reg = c + i, .amount = 0});
    else b.emit_table_column_as_read(table_cursor, i, columns[i], c + i);
  }
  return c;
}

// For a virtual table the caller must have reserved the register after rowid, since VUpdate reads
// the two as its arguments.
void emit_remove_row(ProgramBuilder& b, const JoinedTable& t, std::size_t table_cursor, std::size_t rowid,
                     const Schema& schema) {
  if (t.table.kind() == Table::Kind::Virtual) {
    // The old rowid and a NULL new one ask the module to delete the row.
    b.emit_insn(insn::Null{.dest = rowid + 1, .dest_end = std::nullopt});
    b.emit_insn(insn::VUpdate{.cursor_id = table_cursor, .arg_count = 2, .start_reg = rowid, .conflict_action = 0});
    return;
  }
  const BTreeTable& bt = *t.table.btree_table();
  // Index entries go first: their keys are read through the table cursor, which has to be still on
  // the row.
  for (auto& idx : schema.get_indices_of(t.table)) {
    const std::size_t cursor = b.resolve_cursor_id(vdbe::CursorKey::index_of(t.internal_id, idx));
    const std::size_t d = emit_index_key_from_cursor(b, bt, *idx, table_cursor);
    // The key takes one register more than the index has columns, so an index on two columns
    // passes 3.
    b.emit_insn(insn::IdxDelete{.start_reg = d, .num_regs = idx->columns.size() + 1, .cursor_id = cursor});
  }
  b.emit_insn(insn::Delete{.cursor_id = table_cursor});
}

}  // namespace

// Expects the loop to be open, with its labels set in the context; otherwise it returns an
// internal error before emitting anything.
EngineStatus emit_delete_row(ProgramBuilder& b, DeletePlan& plan, EmitContext& ctx, const Schema& schema) {
  if (plan.table_references.joined_tables.empty())
    return Err{EngineError::internal("DELETE: no table reference found")};
  if (ctx.loop_labels.empty()) return Err{EngineError::internal("DELETE: main loop labels not initialized")};
  if (!ctx.label_main_loop_end) return Err{label_main_loop_end_not_set()};
  const JoinedTable& t = plan.table_references.joined_tables.front();
  auto bt = t.table.btree_table();
  const BranchOffset next = ctx.loop_labels.front().next_row;
  const std::size_t table_cursor = b.resolve_cursor_id(vdbe::CursorKey::table(t.internal_id));
  MERIDRA_CHECK(emit_constant_terms(b, ctx, plan.table_references, plan.where_clause,
                                    {JoinOrderMember{t.internal_id, 0, false}}));
  // Comes before the row is read or any trigger runs, so a skipped row is left alone and does not
  // count against the limit.
  if (ctx.reg_offset) b.emit_insn(insn::IfPos{.reg = *ctx.reg_offset, .target_pc = next, .decrement_by = 1});
  // The rowid (with a second register for a virtual table's absent new row); NULL in a WITHOUT ROWID
  // table, which has none.
  const std::size_t j = b.alloc_registers(t.table.kind() == Table::Kind::Virtual ? 2 : 1);
  if (bt && !bt->has_rowid) b.emit_insn(insn::Null{.dest = j, .dest_end = std::nullopt});
  else b.emit_insn(insn::RowId{.cursor_id = table_cursor, .dest = j});
  // Only b-tree tables are asked for triggers, so bt may be used freely where this holds.
  const bool triggers = bt && has_triggers_for_table(ctx.resolver, *bt);
  TriggerContext trigger_context;
  if (triggers) {
    const std::size_t n = bt->columns.size();
    // One set of old values serves both timings: it is read before the removal, and the AFTER
    // triggers run when the row can no longer be read.
    const std::size_t old_row = b.alloc_registers(std::max<std::size_t>(n, 1));
    for (std::size_t i = 0; i < n; ++i) {
      if (bt->columns[i].is_rowid_alias) b.emit_insn(insn::Copy{.src_reg = j, .dst_reg = old_row + i, .amount = 0});
      else b.emit_table_column_as_read(table_cursor, i, bt->columns[i], old_row + i);
    }
    trigger_context = TriggerContext{RowRegisters{j, old_row}, std::nullopt, TriggerEventKind::Delete, {}, next, bt,
                                     TriggerTiming::Before, std::nullopt};
    MERIDRA_CHECK(compile_trigger_program(b, ctx.resolver, trigger_context));
    // A BEFORE trigger may have deleted the row already.
    b.emit_insn(insn::NotExists{.cursor = table_cursor, .rowid_reg = j, .target_pc = next});
  }
  std::optional<std::size_t> values;
  // Read after the BEFORE triggers and the check that the row is still there, but ahead of its
  // removal.
  if (!plan.result_columns.empty()) values = emit_row_values(b, t, table_cursor, j);
  emit_remove_row(b, t, table_cursor, j, schema);
  // RETURNING gives the row as it was, computed once the row is gone (as after each row's change).
  if (values) {
    MERIDRA_CHECK(emit_returning_row(b, plan.table_references, t, plan.result_columns, j, *values, ctx.resolver));
  }
  if (triggers) {
    // The same context is used again with only its timing changed.
    trigger_context.time = TriggerTiming::After;
    MERIDRA_CHECK(compile_trigger_program(b, ctx.resolver, trigger_context));
  }
  // Counted down at the very end, so the last permitted row still gets its RETURNING row and AFTER
  // triggers before the loop is left. A row that jumped to next earlier is not counted.
  if (ctx.limit_ctx)
    b.emit_insn(insn::DecrJumpZero{.reg = ctx.limit_ctx->reg_limit, .target_pc = *ctx.label_main_loop_end});
  return Unit{};
}

}  // namespace quorl::core
