#include "sql/core/translate/emitter/write_loop.hpp"

#include <utility>

#include "sql/core/translate/emitter/main_loop.hpp"
#include "sql/core/translate/expr/condition.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

namespace {

// The key of the row the first pass stands on. Through an index of a rowid table it is the rowid the
// index entry ends with: the row itself is not sought for it (a term that reads the row seeks it).
std::size_t emit_collected_key(ProgramBuilder& b, const JoinedTable& t, std::size_t table_cursor) {
  const BTreeTable& table = *t.table.btree_table();
  const auto& index = t.op.index();
  if (table.has_rowid && index && !index->ephemeral) {
    if (auto cursor = b.find_cursor_id(vdbe::CursorKey::index_of(t.internal_id, index))) {
      const std::size_t key = b.alloc_register();
      b.emit_insn(insn::IdxRowId{.cursor_id = *cursor, .dest = key});
      return key;
    }
  }
  return emit_row_key(b, table, table_cursor);
}

}  // namespace

EngineStatus emit_constant_terms(ProgramBuilder& b, EmitContext& ctx, const TableReferences& refs,
                                 const std::vector<WhereTerm>& terms, const std::vector<JoinOrderMember>& order) {
  if (!ctx.label_main_loop_end) return Err{label_main_loop_end_not_set()};
  for (auto& t : terms) {
    // A subquery may read the target's row (its names are bound only when it is emitted): the loop tests
    // a term holding one with the row, never here, where a false value would end the whole statement.
    if (t.consumed || t.from_outer_join || expr_contains_subquery(t.expr)) continue;
    auto pos = expr_eval_loop(t.expr, order);
    if (!pos.ok() || !pos->before_loops) continue;
    BranchOffset l = b.allocate_label();
    MERIDRA_CHECK(translate_condition_expr(b, &refs, t.expr, ConditionMetadata{false, l, *ctx.label_main_loop_end},
                                           ctx.resolver));
    b.resolve_label_checked(l);
  }
  return Unit{};
}

EngineStatus emit_collect_row_keys(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                                   std::vector<WhereTerm>& where, const std::vector<JoinOrderMember>& order,
                                   const RowKeySet& keys, const std::function<void(std::size_t)>& after_key) {
  const JoinedTable& t = refs.joined_tables.front();
  const BranchOffset collected = b.allocate_label();
  // A statement's first pass ends before it writes anything: rows its WHERE keeps on the side stay true
  // to their tables throughout. A statement of a trigger's body runs again after other writes, and keeps
  // them only as long as its outer statement allows.
  std::vector<std::string> written;
  if (b.nesting_depth == 0) written = std::exchange(b.tables_written, {});
  MERIDRA_CHECK(open_table_loop(b, ctx, refs, order, where, std::nullopt, std::nullopt));
  MERIDRA_CHECK(emit_constant_terms(b, ctx, refs, where, order));
  const std::size_t table_cursor = b.resolve_cursor_id(vdbe::CursorKey::table(t.internal_id));
  if (ctx.reg_offset) {
    b.emit_insn(insn::IfPos{.reg = *ctx.reg_offset, .target_pc = ctx.loop_labels.front().next_row, .decrement_by = 1});
  }
  emit_add_row_key(b, keys, emit_collected_key(b, t, table_cursor));
  if (after_key) after_key(table_cursor);
  if (ctx.limit_ctx) b.emit_insn(insn::DecrJumpZero{.reg = ctx.limit_ctx->reg_limit, .target_pc = collected});
  MERIDRA_CHECK(close_table_loop(b, ctx, refs, order));
  if (b.nesting_depth == 0) b.tables_written = std::move(written);
  b.resolve_label_checked(collected);
  // The second pass reaches each row through the table cursor: an index the first walked is not on the
  // row, and the row's columns are read from the table.
  refs.joined_tables.front().op = AccessOperation{AccessOperation::Scan{}};
  return Unit{};
}

EngineStatus emit_collected_rows(ProgramBuilder& b, EmitContext& ctx, std::size_t table_cursor, const RowKeySet& keys,
                                 const RowKeySet* moved, const std::function<EngineStatus()>& work) {
  const BranchOffset done = b.allocate_label();
  const BranchOffset loop = b.allocate_label();
  const BranchOffset next = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = keys.cursor, .pc_if_empty = done});
  b.resolve_label_checked(loop);
  const std::size_t key = emit_read_row_key(b, keys);
  // A row moved onto a key still to come (a REPLACE removed the row there) is not changed again.
  if (moved) emit_jump_if_held(b, *moved, key, next);
  emit_seek_row_key(b, keys, table_cursor, key, next);
  ctx.loop_labels.front().next_row = next;
  ctx.reg_offset.reset();
  ctx.limit_ctx.reset();
  MERIDRA_CHECK(work());
  b.resolve_label_here(next);
  b.emit_insn(insn::Next{.cursor_id = keys.cursor, .pc_if_next = loop});
  b.resolve_label_checked(done);
  return Unit{};
}

}  // namespace quorl::core
