#include "sql/core/translate/emitter/write_statements.hpp"

#include <algorithm>

#include "sql/core/translate/emitter/delete_row.hpp"
#include "sql/core/translate/emitter/delete_wide_range.hpp"
#include "sql/core/translate/emitter/limit_offset.hpp"
#include "sql/core/translate/emitter/main_loop.hpp"
#include "sql/core/translate/emitter/program_output.hpp"
#include "sql/core/translate/emitter/update_order_watch.hpp"
#include "sql/core/translate/emitter/update_row.hpp"
#include "sql/core/translate/emitter/write_loop.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/expr_failure.hpp"
#include "sql/core/translate/planner/target_reads.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/write/tables_written.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using Resolve = parser::ResolveType;

// Whether a uniqueness conflict of this UPDATE may be settled by deleting the other row.
bool update_may_replace(const UpdatePlan& plan, const BTreeTable* table,
                        const std::vector<std::shared_ptr<Index>>& indexes) {
  if (plan.or_conflict) return *plan.or_conflict == Resolve::Replace;
  if (!table) return false;
  if (table->primary_key_conflict == Resolve::Replace) return true;
  return std::any_of(indexes.begin(), indexes.end(),
                     [](const auto& index) { return index->unique && index->on_conflict == Resolve::Replace; });
}

// Whether a trigger of the table fires on the event: its body may read or change the table.
bool fires_triggers(const Schema& schema, const BTreeTable& table, TriggerEventKind event) {
  const auto triggers = schema.get_triggers_of(table);
  return std::any_of(triggers.begin(), triggers.end(), [&](const auto& t) { return t->event.kind == event; });
}

// Whether a subquery of one of the expressions may read the table.
bool reads_table(const std::vector<const Expr*>& exprs, const Schema& schema, const BTreeTable& table) {
  return std::any_of(exprs.begin(), exprs.end(), [&](const Expr* e) { return expr_may_read_table(*e, schema, table); });
}

std::vector<const Expr*> where_exprs(const std::vector<WhereTerm>& terms) {
  std::vector<const Expr*> out;
  for (const WhereTerm& t : terms) out.push_back(&t.expr);
  return out;
}

std::vector<const Expr*> returning_exprs(std::vector<const Expr*> out, const std::vector<ResultSetColumn>& columns) {
  for (const ResultSetColumn& c : columns) out.push_back(&c.expr);
  return out;
}

// Whether the UPDATE's triggers may change what its walk reads: the target (under the walk's cursor), a
// table the WHERE reads (collected first, every row is chosen from the tables as they were before the
// first change, as without the triggers), or anything a virtual table's write may touch. Triggers that
// write other tables only (a log, a total) leave the walk to change each row as it meets it.
bool triggers_change_what_the_walk_reads(const UpdatePlan& plan, const Schema& schema, const BTreeTable& table) {
  if (!fires_triggers(schema, table, TriggerEventKind::Update)) return false;
  if (plan.table_references.joined_tables.size() != 1) return true;
  const std::vector<const Expr*> where = where_exprs(plan.where_clause);
  for (const std::string& name : tables_its_triggers_may_change(schema, table.name)) {
    if (name == table.name) return true;
    const std::shared_ptr<const Table> written = schema.get_table(name);
    if (!written) continue;
    if (written->virtual_table()) return true;
    if (auto bt = written->btree_table(); bt && reads_table(where, schema, *bt)) return true;
  }
  return false;
}

// Whether the row work of the UPDATE may read or change its target beyond the row at hand: the rows to
// change are then collected before any is changed.
bool update_reads_target(const UpdatePlan& plan, const Schema& schema, const BTreeTable& table) {
  if (triggers_change_what_the_walk_reads(plan, schema, table)) return true;
  std::vector<const Expr*> exprs = where_exprs(plan.where_clause);
  for (const auto& [pos, e] : plan.set_clauses) exprs.push_back(&e);
  if (plan.rowid_value) exprs.push_back(&*plan.rowid_value);
  if (plan.returning) exprs = returning_exprs(std::move(exprs), *plan.returning);
  return reads_table(exprs, schema, table);
}

bool delete_reads_target(const DeletePlan& plan, const Schema& schema, const BTreeTable& table) {
  if (fires_triggers(schema, table, TriggerEventKind::Delete)) return true;
  return reads_table(returning_exprs(where_exprs(plan.where_clause), plan.result_columns), schema, table);
}

// Whether the DELETE may stop with an error once it has deleted a row: a trigger may refuse a row, and
// the WHERE (evaluated row by row between deletions) or RETURNING (after each deletion) may fail.
bool delete_may_fail_part_way(const DeletePlan& plan, const ExprEnv& env, const BTreeTable& table) {
  if (has_triggers_for_table(env, table)) return true;
  const std::vector<const Expr*> exprs = returning_exprs(where_exprs(plan.where_clause), plan.result_columns);
  return std::any_of(exprs.begin(), exprs.end(), [](const Expr* e) { return expr_may_fail(*e); });
}

// Whether the UPDATE gives rows new keys (rowids, or the primary key of a WITHOUT ROWID table): a moved row
// could be met again by a walk over the table.
bool update_moves_rows(const UpdatePlan& plan, const JoinedTable& t) {
  auto bt = t.table.btree_table();
  if (!bt) return false;
  if (!bt->has_rowid) return update_assigns_key(plan, *bt);
  const auto alias = rowid_alias_column(t.table);
  return plan.rowid_value || (alias && std::any_of(plan.set_clauses.begin(), plan.set_clauses.end(),
                                                   [&](const auto& set) { return set.first == *alias; }));
}

// The two passes of an UPDATE (write_loop.hpp). The keys the statement moves rows to are kept, and a
// collected key among them is passed over, so that every row is changed once at most.
EngineStatus emit_update_in_two_passes(ProgramBuilder& b, UpdatePlan& plan, EmitContext& ctx,
                                       const UpdateIndexes& indexes, const std::vector<JoinOrderMember>& order,
                                       bool moves_rows) {
  const JoinedTable& t = plan.table_references.joined_tables.front();
  const BTreeTable& table = *t.table.btree_table();
  const RowKeySet keys = open_row_key_set(b, table, "update_keys");
  MERIDRA_CHECK(emit_collect_row_keys(b, ctx, plan.table_references, plan.where_clause, order, keys));
  std::optional<RowKeySet> moved;
  if (moves_rows) moved = open_row_key_set(b, table, "update_moved");
  const UpdateRowRoad road{true, moved ? &*moved : nullptr};
  const std::size_t table_cursor = b.resolve_cursor_id(vdbe::CursorKey::table(t.internal_id));
  return emit_collected_rows(b, ctx, table_cursor, keys, road.moved,
                             [&] { return emit_update_row(b, plan, ctx, indexes, road); });
}

// One pass over the target through an index, watching the order its rows come in (update_order_watch.hpp):
// rows out of order turn the rest of the walk into the first of two passes.
EngineStatus emit_update_watching_order(ProgramBuilder& b, UpdatePlan& plan, EmitContext& ctx,
                                        const UpdateIndexes& indexes, const std::vector<JoinOrderMember>& order) {
  JoinedTable& t = plan.table_references.joined_tables.front();
  // Named apart from the first pass's set of two passes: it is filled only once the watch turns.
  const RowKeySet keys = open_row_key_set(b, *t.table.btree_table(), "update_keys_out_of_order");
  const OrderWatch watch = start_order_watch(b);
  MERIDRA_CHECK(open_table_loop(b, ctx, plan.table_references, order, plan.where_clause, std::nullopt, std::nullopt));
  const std::size_t index_cursor = b.resolve_cursor_id(vdbe::CursorKey::index_of(t.internal_id, t.op.index()));
  const BranchOffset collect = b.allocate_label();
  const std::size_t key = emit_order_watch(b, watch, index_cursor, collect);
  MERIDRA_CHECK(emit_update_row(b, plan, ctx, indexes, UpdateRowRoad{}));
  b.emit_insn(insn::Goto{.target_pc = ctx.loop_labels.front().next_row});
  b.resolve_label_checked(collect);
  emit_add_row_key(b, keys, key);
  MERIDRA_CHECK(close_table_loop(b, ctx, plan.table_references, order));
  const BranchOffset done = b.allocate_label();
  b.emit_insn(insn::IfNot{.reg = watch.collecting, .target_pc = done, .jump_if_null = true});
  // The second pass reaches each row through the table cursor, as after a first pass that only collects.
  t.op = AccessOperation{AccessOperation::Scan{}};
  const UpdateRowRoad road{true, nullptr};
  const std::size_t table_cursor = b.resolve_cursor_id(vdbe::CursorKey::table(t.internal_id));
  MERIDRA_CHECK(emit_collected_rows(b, ctx, table_cursor, keys, nullptr,
                                    [&] { return emit_update_row(b, plan, ctx, indexes, road); }));
  b.resolve_label_checked(done);
  return Unit{};
}

// Whether a one-pass UPDATE walks an index of a rowid table, which may lead to the rows in any order, with
// nothing (OFFSET, LIMIT) that counts rows across the walk.
bool walks_an_index_unordered(const UpdatePlan& plan, const JoinedTable& t) {
  const auto bt = t.table.btree_table();
  const auto& index = t.op.index();
  return bt && bt->has_rowid && index && !index->ephemeral && !plan.limit && !plan.limit_expr && !plan.offset &&
         !plan.offset_expr;
}

// The frame both write statements share before their loop: the end label, LIMIT and OFFSET, the jump
// over everything for a constant-false WHERE, and the cursors.
EngineResult<BranchOffset> emit_write_frame(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                                            std::optional<std::int64_t> limit, std::optional<std::int64_t> offset,
                                            const Expr* limit_expr, const Expr* offset_expr, bool constant_false,
                                            OperationMode mode) {
  const BranchOffset end = b.allocate_label();
  ctx.label_main_loop_end = end;
  ctx.label_query_end = end;
  MERIDRA_CHECK(emit_limit_offset(b, ctx, limit, offset, limit_expr, offset_expr));
  if (constant_false) b.emit_insn(insn::Goto{.target_pc = end});
  std::vector<Aggregate> no_aggregates;
  MERIDRA_CHECK(init_loop(b, ctx, refs, no_aggregates, std::nullopt, mode));
  return end;
}

// The write cursors of an UPDATE's indexes: those it rewrites, and all when a REPLACE may delete a row.
UpdateIndexes open_update_indexes(ProgramBuilder& b, const UpdatePlan& plan, const Schema& schema) {
  const JoinedTable& t = plan.table_references.joined_tables.front();
  auto bt = t.table.btree_table();
  const std::size_t db = bt ? bt->db_index : 0;
  auto write_cursor = [&](const std::shared_ptr<Index>& idx) {
    if (auto existing = b.find_cursor_id(vdbe::CursorKey::index_of(t.internal_id, idx))) return *existing;
    const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(idx));
    b.emit_insn(insn::OpenWrite{.cursor_id = cursor, .root_page = vdbe::RegisterOrLiteral::literal(idx->root_page),
                                .name = idx->name, .db = db});
    return cursor;
  };
  UpdateIndexes indexes;
  for (auto& idx : plan.indexes_to_update)
    indexes.rewritten.push_back(IndexTarget{idx, write_cursor(idx), b.alloc_register()});
  const std::vector<std::shared_ptr<Index>> table_indexes =
      bt ? schema.get_indices_of(*bt) : std::vector<std::shared_ptr<Index>>{};
  if (bt && bt->has_rowid && update_may_replace(plan, bt.get(), table_indexes)) {
    for (auto& idx : table_indexes) indexes.every.push_back(IndexCursor{idx, write_cursor(idx)});
  }
  return indexes;
}

}  // namespace

EngineStatus emit_program_for_update(ProgramBuilder& b, UpdatePlan plan, const Schema& schema,
                                     const ExtensionLookup* extensions, const AfterUpdateHook& after_update) {
  EmitContext ctx(b, schema, extensions, plan.table_references.joined_tables.size(),
                  plan.returning ? plan.returning->size() : 0);
  auto hand_over = [&] {
    static const std::vector<ResultSetColumn> none;
    set_program_result_columns(b, plan.returning ? *plan.returning : none);
    append_table_references(b, std::move(plan.table_references));
  };
  if (!plan.limit_expr && plan.limit == 0) {
    b.epilogue(vdbe::TransactionMode::None);
    hand_over();
    return Unit{};
  }
  if (plan.table_references.joined_tables.empty())
    return Err{EngineError::internal("UPDATE Plan should have only one table reference")};
  // The savepoint opens before anything can jump to the end, where it is released. Whatever the OR clause,
  // a row may still stop the statement as ABORT does (a trigger's RAISE(ABORT), a NULL without a default
  // under REPLACE), and FAIL releases it keeping the rows done.
  const bool savepoint = b.begin_statement_savepoint();
  MERIDRA_TRY(const BranchOffset end, emit_write_frame(b, ctx, plan.table_references, plan.limit, plan.offset,
                                                       plan.limit_expr.get(), plan.offset_expr.get(),
                                                       plan.contains_constant_false_condition, OperationMode::UPDATE));
  const UpdateIndexes indexes = open_update_indexes(b, plan, schema);
  const JoinedTable& t = plan.table_references.joined_tables.front();
  auto bt = t.table.btree_table();
  const std::vector<JoinOrderMember> order{JoinOrderMember{t.internal_id, 0, false}};
  const bool moves_rows = update_moves_rows(plan, t);
  // A REPLACE deletes other rows, which the loop's own walk (over the table or an index) could not step
  // past safely: the rows to change are collected first, as for moved rows.
  if (bt && (moves_rows || !indexes.every.empty() || update_reads_target(plan, schema, *bt))) {
    MERIDRA_CHECK(emit_update_in_two_passes(b, plan, ctx, indexes, order, moves_rows));
  } else if (walks_an_index_unordered(plan, t)) {
    MERIDRA_CHECK(emit_update_watching_order(b, plan, ctx, indexes, order));
  } else {
    MERIDRA_CHECK(open_table_loop(b, ctx, plan.table_references, order, plan.where_clause, std::nullopt, std::nullopt));
    MERIDRA_CHECK(emit_update_row(b, plan, ctx, indexes, UpdateRowRoad{}));
    MERIDRA_CHECK(close_table_loop(b, ctx, plan.table_references, order));
  }
  b.resolve_label_checked(end);
  if (after_update) after_update(b);
  if (savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Release, .name = "_stmt"});
  b.epilogue(vdbe::TransactionMode::Write);
  hand_over();
  return Unit{};
}

EngineStatus emit_program_for_delete(ProgramBuilder& b, DeletePlan plan, const Schema& schema,
                                     const ExtensionLookup* extensions) {
  EmitContext ctx(b, schema, extensions, plan.table_references.joined_tables.size(), plan.result_columns.size());
  auto hand_over = [&] {
    set_program_result_columns(b, plan.result_columns);
    append_table_references(b, std::move(plan.table_references));
  };
  if (!plan.limit_expr && plan.limit == 0) {
    b.epilogue(vdbe::TransactionMode::Write);
    hand_over();
    return Unit{};
  }
  if (plan.table_references.joined_tables.empty())
    return Err{EngineError::internal("DELETE: no table reference found")};
  const JoinedTable& t = plan.table_references.joined_tables.front();
  auto bt = t.table.btree_table();
  // A DELETE that stops part way (a trigger's RAISE, an error in its WHERE or RETURNING) leaves none of
  // its deletions; the savepoint opens before anything can jump to the end, where it is released. When
  // nothing evaluated between the deletions can fail, the savepoint (which makes the pager write its
  // pending pages) is spared.
  const bool savepoint =
      b.nesting_depth == 0 && bt && delete_may_fail_part_way(plan, ctx.resolver, *bt) && b.begin_statement_savepoint();
  // OFFSET is honoured as UPDATE honours it: the first rows that qualify are kept.
  MERIDRA_TRY(const BranchOffset end, emit_write_frame(b, ctx, plan.table_references, plan.limit, plan.offset,
                                                       plan.limit_expr.get(), plan.offset_expr.get(),
                                                       plan.contains_constant_false_condition, OperationMode::DELETE));
  const std::vector<JoinOrderMember> order{JoinOrderMember{t.internal_id, 0, false}};
  // Walking an index while removing its entries could step past or onto an entry just removed: a walk
  // through an index collects the keys of the rows first, as a statement whose row work reads the target
  // does.
  const bool reads_target = bt && delete_reads_target(plan, schema, *bt);
  if (bt && (t.op.index() || reads_target)) {
    // Where the rows could as well be removed by a walk of the table, one by one where they stand, a range
    // that proves wide turns to that walk. A statement that reads its target collects its keys either
    // way, and then the index's fewer rows cost less; a LIMIT stops either road after its rows.
    std::optional<WideRangeTurn> turn;
    if (t.op.index() && !reads_target && !plan.limit && !plan.limit_expr) turn = start_wide_range_turn(b);
    auto check = [&](std::size_t table_cursor) {
      const auto& index = t.op.index();
      emit_wide_range_check(b, *turn, table_cursor, b.find_cursor_id(vdbe::CursorKey::index_of(t.internal_id, index)),
                            ctx.loop_labels.front().range_end);
    };
    const RowKeySet keys = open_row_key_set(b, *bt, "delete_keys");
    MERIDRA_CHECK(emit_collect_row_keys(b, ctx, plan.table_references, plan.where_clause, order, keys,
                                        turn ? std::function<void(std::size_t)>(check) : nullptr));
    const std::size_t table_cursor = b.resolve_cursor_id(vdbe::CursorKey::table(t.internal_id));
    MERIDRA_CHECK(emit_collected_rows(b, ctx, table_cursor, keys, nullptr,
                                      [&] { return emit_delete_row(b, plan, ctx, schema); }));
    if (turn) {
      b.emit_insn(insn::Goto{.target_pc = end});
      MERIDRA_CHECK(emit_walk_after_wide_range(b, ctx, plan, schema, order, *turn));
    }
  } else {
    MERIDRA_CHECK(open_table_loop(b, ctx, plan.table_references, order, plan.where_clause, std::nullopt, std::nullopt));
    MERIDRA_CHECK(emit_delete_row(b, plan, ctx, schema));
    MERIDRA_CHECK(close_table_loop(b, ctx, plan.table_references, order));
  }
  b.resolve_label_checked(end);
  if (savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Release, .name = "_stmt"});
  b.epilogue(vdbe::TransactionMode::Write);
  hand_over();
  return Unit{};
}

}  // namespace quorl::core
