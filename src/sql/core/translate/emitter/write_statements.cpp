#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/limit_offset.hpp"
#include "sql/core/translate/emitter/main_loop.hpp"
#include "sql/core/translate/emitter/program_output.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"
#include "sql/core/translate/emitter/write_statements.hpp"
#include "sql/core/translate/dml/check_constraints.hpp"
#include "sql/core/translate/dml/conflict_actions.hpp"
#include "sql/core/translate/dml/index_key.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/expr/condition.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

struct IndexTarget {
  std::shared_ptr<Index> index;
  std::size_t cursor;
  std::size_t record_reg;
};

// The indexes an UPDATE writes: those whose entries it rewrites, and every index of the table when a
// REPLACE may delete another row (whose entries go from all of them).
struct UpdateIndexes {
  std::vector<IndexTarget> rewritten;
  std::vector<IndexCursor> every;
};

using Resolve = parser::ResolveType;

// Whether a uniqueness conflict of this UPDATE may be settled by deleting the other row.
bool update_may_replace(const UpdatePlan& plan, const BTreeTable* table, const std::vector<std::shared_ptr<Index>>& indexes) {
  if (plan.or_conflict) return *plan.or_conflict == Resolve::Replace;
  if (!table) return false;
  if (table->primary_key_conflict == Resolve::Replace) return true;
  return std::any_of(indexes.begin(), indexes.end(),
                     [](const auto& index) { return index->unique && index->on_conflict == Resolve::Replace; });
}

EngineStatus emit_constant_terms(ProgramBuilder& b, EmitContext& ctx, const TableReferences& refs,
                                 const std::vector<WhereTerm>& terms, const std::vector<JoinOrderMember>& order) {
  if (!ctx.label_main_loop_end) return Err{label_main_loop_end_not_set()};
  for (auto& t : terms) {
    if (t.consumed || t.from_outer_join) continue;
    auto pos = expr_eval_loop(t.expr, order);
    if (!pos.ok() || !pos->before_loops) continue;
    BranchOffset l = b.allocate_label();
    MERIDRA_CHECK(translate_condition_expr(b, &refs, t.expr, ConditionMetadata{false, l, *ctx.label_main_loop_end}, ctx.resolver));
    b.resolve_label_checked(l);
  }
  return Unit{};
}

std::string affinity_string(const std::vector<Column>& columns) {
  std::string s;
  for (auto& c : columns) s.push_back(affinity_letter(c.affinity()));
  return s;
}

EngineStatus emit_returning(ProgramBuilder& b, EmitContext& ctx, const TableReferences& refs, const JoinedTable& t,
                            const std::vector<ResultSetColumn>& returning, std::size_t rowid_reg, std::size_t first_column,
                            bool alias_in_rowid) {
  auto& cache = ctx.resolver.cached_exprs;
  cache.clear();
  const auto& cols = t.table.column_list();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const bool alias = cols[i].is_rowid_alias && alias_in_rowid;
    cache.emplace_back(Expr{Expr::Column{std::nullopt, t.internal_id, i, cols[i].is_rowid_alias}}, alias ? rowid_reg : first_column + i);
  }
  cache.emplace_back(Expr{Expr::RowId{std::nullopt, t.internal_id}}, rowid_reg);
  const std::size_t f = b.alloc_registers(returning.size());
  for (std::size_t j = 0; j < returning.size(); ++j) MERIDRA_CHECK(translate_expr(b, &refs, returning[j].expr, f + j, ctx.resolver));
  cache.clear();
  b.emit_insn(insn::ResultRow{.start_reg = f, .count = returning.size()});
  return Unit{};
}

// `row_sought`: the table cursor was positioned by the row's rowid (the loop's index cursor, if any, is
// not on the row). `moved`: an ephemeral table that receives the new rowid of every row written.
EngineStatus emit_update_insns(ProgramBuilder& b, UpdatePlan& plan, EmitContext& ctx, const UpdateIndexes& targets,
                               bool row_sought, std::optional<std::size_t> moved = std::nullopt) {
  const std::vector<IndexTarget>& indexes = targets.rewritten;
  MERIDRA_INVARIANT(!plan.table_references.joined_tables.empty() && !ctx.loop_labels.empty(), "UPDATE has its target and loop");
  const JoinedTable& t = plan.table_references.joined_tables.front();
  const TableLoopLabels& labels = ctx.loop_labels.front();
  if (!ctx.label_main_loop_end) return Err{label_main_loop_end_not_set()};
  const BranchOffset end = *ctx.label_main_loop_end;
  auto bt = t.table.btree_table();
  const bool is_virtual = t.op.is_scan() && t.table.kind() == Table::Kind::Virtual;
  if (bt && !bt->has_rowid) return Err{EngineError::parse("UPDATE of a WITHOUT ROWID table is not supported yet")};
  const bool triggers = bt && has_triggers_for_table(ctx.resolver, bt->name);
  const std::size_t table_cursor = b.resolve_cursor_id(vdbe::CursorKey::table(t.internal_id));
  std::optional<std::size_t> index_cursor;
  if (const auto& idx = t.op.index(); idx && !row_sought) {
    index_cursor = b.resolve_cursor_id(vdbe::CursorKey::index_of(t.internal_id, idx));
  }
  MERIDRA_CHECK(emit_constant_terms(b, ctx, plan.table_references, plan.where_clause,
                                    {JoinOrderMember{t.internal_id, 0, false}}));
  const auto& cols = t.table.column_list();
  const std::size_t n = cols.size();
  const auto alias = rowid_alias_column(t.table);
  auto set_for = [&](std::size_t i) -> const Expr* {
    for (auto& [pos, e] : plan.set_clauses) {
      if (pos == i) return &e;
    }
    return nullptr;
  };
  // The new rowid's value: the rowid alias's assignment, or an assignment to the rowid of a table without one.
  const Expr* rowid_value = alias ? set_for(*alias) : (plan.rowid_value ? &*plan.rowid_value : nullptr);
  const bool new_rowid = rowid_value != nullptr;
  const std::size_t r = b.alloc_registers(is_virtual ? n + 2 : n + 1);
  const std::size_t c = is_virtual ? r + 2 : r + 1;
  b.emit_insn(insn::RowId{.cursor_id = table_cursor, .dest = r});
  std::optional<std::size_t> nreg;
  std::optional<BranchOffset> gone;
  if (new_rowid) {
    nreg = b.alloc_register();
    gone = b.allocate_label();
    b.emit_insn(insn::NotExists{.cursor = table_cursor, .rowid_reg = r, .target_pc = *gone});
  } else {
    b.emit_insn(insn::IsNull{.reg = r, .target_pc = end});
  }
  if (is_virtual) b.emit_insn(insn::Copy{.src_reg = r, .dst_reg = r + 1, .amount = 0});
  if (ctx.reg_offset) b.emit_insn(insn::IfPos{.reg = *ctx.reg_offset, .target_pc = labels.next_row, .decrement_by = 1});
  // Triggers see the row as it was (OLD) beside the row as it will be (NEW).
  std::optional<std::size_t> old_row;
  if (triggers) {
    old_row = b.alloc_registers(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (cols[i].is_rowid_alias) b.emit_insn(insn::Copy{.src_reg = r, .dst_reg = *old_row + i, .amount = 0});
      else b.emit_column(table_cursor, i, *old_row + i);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Column& col = cols[i];
    if (const Expr* e = set_for(i)) {
      if (new_rowid && alias && i == *alias && !is_virtual) {
        MERIDRA_CHECK(translate_expr(b, &plan.table_references, *e, *nreg, ctx.resolver));
        b.emit_insn(insn::MustBeInt{.reg = *nreg});
        b.emit_insn(insn::Null{.dest = c + i, .dest_end = std::nullopt});
      } else {
        // Computed for each row: the column affinity below converts the register in place, and a constant
        // hoisted into it would reach the next row converted (text '3.0' became 3.0, then 3).
        MERIDRA_CHECK(translate_expr_no_constant_opt(b, &plan.table_references, *e, c + i, ctx.resolver));
        if (col.notnull && !bt) {
          if (!col.name) return Err{EngineError::internal("Column name must be present")};
          b.emit_insn(insn::HaltIfNull{.target_reg = c + i, .description = std::string(t.table.name()) + "." + *col.name,
                                       .err_code = 1299});
        }
      }
    } else if (is_virtual) {
      b.emit_insn(insn::VColumn{.cursor_id = table_cursor, .column = i, .dest = c + i});
    } else if (col.is_rowid_alias) {
      b.emit_insn(insn::Null{.dest = c + i, .dest_end = std::nullopt});
    } else {
      std::optional<std::size_t> from_index;
      if (index_cursor && col.name) {
        const auto& idx = t.op.index();
        for (std::size_t j = 0; j < idx->columns.size(); ++j) {
          if (idx->columns[j].name == *col.name) from_index = j;
        }
      }
      if (from_index) b.emit_column(*index_cursor, *from_index, c + i);
      else b.emit_column(table_cursor, i, c + i);
    }
  }
  if (new_rowid && !alias) {
    MERIDRA_CHECK(translate_expr(b, &plan.table_references, *rowid_value, *nreg, ctx.resolver));
    b.emit_insn(insn::MustBeInt{.reg = *nreg});
  }
  const std::size_t rowid_now = nreg.value_or(r);
  TriggerContext trigger_context;
  if (triggers) {
    std::vector<std::string> updated;
    for (auto& [pos, e] : plan.set_clauses) {
      if (cols[pos].name) updated.push_back(*cols[pos].name);
    }
    trigger_context = TriggerContext{RowRegisters{r, *old_row}, RowRegisters{rowid_now, c}, TriggerEventKind::Update,
                                     std::move(updated), labels.next_row, bt, TriggerTiming::Before};
    MERIDRA_CHECK(compile_trigger_program(b, ctx.resolver, trigger_context));
    // A BEFORE trigger may have deleted the row.
    b.emit_insn(insn::NotExists{.cursor = table_cursor, .rowid_reg = r, .target_pc = labels.next_row});
  }
  if (bt) {
    // The assigned values are stored as the columns' affinities make them, as an INSERT would store them;
    // a column the SET list leaves alone keeps the value it holds, exactly as stored: converting it again
    // could change its stored form (a real an index holds would come back as an integer in the row).
    std::string affinities = affinity_string(cols);
    for (std::size_t i = 0; i < n; ++i) {
      if (!set_for(i)) affinities[i] = affinity_letter(Affinity::Blob);
    }
    b.emit_insn(insn::Affinity{.start_reg = c, .count = n, .affinities = std::move(affinities)});
    const bool savepoint = b.nesting_depth == 0 && (!plan.or_conflict || *plan.or_conflict == Resolve::Rollback ||
                                                    *plan.or_conflict == Resolve::Abort);
    // An assigned NULL in a NOT NULL column: OR IGNORE skips the row, OR REPLACE gives the column its default.
    for (auto& [pos, e] : plan.set_clauses) {
      if (!cols[pos].notnull || cols[pos].is_rowid_alias) continue;
      MERIDRA_CHECK(emit_not_null_check(b, *bt, pos, c + pos, plan.or_conflict, labels.next_row, savepoint, ctx.resolver));
    }
    // The new row must pass the table's CHECK constraints; OR IGNORE leaves a row that does not.
    MERIDRA_TRY(std::vector<CheckConstraint> checks, table_check_constraints(*bt));
    if (!checks.empty()) {
      MERIDRA_CHECK(bind_check_constraints(checks, *ctx.resolver.schema, plan.table_references));
      std::optional<BranchOffset> skip;
      if (plan.or_conflict == Resolve::Ignore) skip = labels.next_row;
      MERIDRA_CHECK(emit_check_constraints(b, plan.table_references, checks, rowid_now, c, ctx.resolver, skip, savepoint));
    }
  }
  if (bt && bt->is_strict) {
    b.emit_insn(insn::TypeCheck{.start_reg = c, .count = n, .check_generated = true, .table_reference = bt});
  }
  // The new index keys, then the uniqueness conflicts of the new row: its rowid when it changes, and
  // each rewritten UNIQUE key that another row holds. Those that skip the row or stop the statement come
  // before any REPLACE deletes a row.
  std::vector<std::size_t> keys;
  for (auto& target : indexes) {
    const Index& idx = *target.index;
    // The rowid alias's key value is the (new) rowid, not its NULL column register.
    keys.push_back(emit_index_key_from_registers(b, *bt, idx, c, rowid_now));
    b.emit_insn(insn::MakeRecord{.start_reg = keys.back(), .count = idx.columns.size() + 1, .dest_reg = target.record_reg,
                                 .index_name = idx.name});
  }
  std::vector<std::optional<std::size_t>> conflicts;  // an index of `indexes`, none for the rowid
  std::vector<Resolve> resolutions;
  if (new_rowid && bt) {
    conflicts.push_back(std::nullopt);
    resolutions.push_back(plan.or_conflict.value_or(bt->primary_key_conflict));
  }
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (!indexes[i].index->unique) continue;
    conflicts.push_back(i);
    resolutions.push_back(plan.or_conflict.value_or(indexes[i].index->on_conflict));
  }
  bool replaces = false;
  for (const std::size_t j : replace_last(resolutions)) {
    const BranchOffset ok = b.allocate_label();
    std::string description;
    std::optional<std::size_t> holder;
    if (const auto i = conflicts[j]) {
      const Index& idx = *indexes[*i].index;
      b.emit_insn(insn::NoConflict{.cursor_id = indexes[*i].cursor, .target_pc = ok, .record_reg = keys[*i],
                                   .num_regs = idx.columns.size()});
      // The row's own entry, still in the index, is no conflict.
      holder = b.alloc_register();
      b.emit_insn(insn::IdxRowId{.cursor_id = indexes[*i].cursor, .dest = *holder});
      b.emit_insn(insn::Eq{.lhs = r, .rhs = *holder, .target_pc = ok, .flags = vdbe::CmpInsFlags{}, .collation = b.collation()});
      description = index_description(t.table.name(), idx);
    } else {
      b.emit_insn(insn::Eq{.lhs = *nreg, .rhs = r, .target_pc = ok, .flags = vdbe::CmpInsFlags{}, .collation = b.collation()});
      b.emit_insn(insn::NotExists{.cursor = table_cursor, .rowid_reg = *nreg, .target_pc = ok});
      description = std::string(t.table.name()) + "." + (alias ? cols[*alias].name.value_or("") : "rowid");
    }
    if (resolutions[j] == Resolve::Ignore) {
      b.emit_insn(insn::Goto{.target_pc = labels.next_row});
    } else if (resolutions[j] == Resolve::Replace) {
      replaces = true;
      if (holder) emit_replace_row(b, *bt, table_cursor, *holder, targets.every);
      else emit_delete_conflicting_row(b, *bt, table_cursor, targets.every);
    } else {
      emit_constraint_halt(b, plan.or_conflict, resolutions[j], description);
    }
    b.resolve_label_checked(ok);
  }
  // A deleted row took the table cursor with it: the row being changed is found again.
  if (replaces && !new_rowid) b.emit_insn(insn::NotExists{.cursor = table_cursor, .rowid_reg = r, .target_pc = labels.next_row});
  if (bt) {
    const std::size_t q = b.alloc_register();
    b.emit_insn(insn::MakeRecord{.start_reg = c, .count = n, .dest_reg = q, .index_name = std::nullopt});
    if (new_rowid) b.emit_insn(insn::NotExists{.cursor = table_cursor, .rowid_reg = r, .target_pc = *gone});
    for (auto& target : indexes) {
      const Index& idx = *target.index;
      const std::size_t m = idx.columns.size();
      const std::size_t d = emit_index_key_from_cursor(b, *bt, idx, table_cursor);
      b.emit_insn(insn::IdxDelete{.start_reg = d, .num_regs = m + 1, .cursor_id = target.cursor});
      b.emit_insn(insn::IdxInsert{.cursor_id = target.cursor, .record_reg = target.record_reg, .unpacked_start = std::nullopt,
                                  .unpacked_count = std::nullopt, .flags = vdbe::IdxInsertFlags{}});
    }
    b.emit_insn(insn::Delete{.cursor_id = table_cursor});
    b.emit_insn(insn::Insert{.cursor = table_cursor, .key_reg = rowid_now, .record_reg = q,
                             .flag = vdbe::InsertFlags{vdbe::InsertFlags::kUpdate}, .table_name = t.identifier});
    if (moved) {
      const std::size_t empty = b.alloc_register();
      b.emit_insn(insn::MakeRecord{.start_reg = rowid_now, .count = 0, .dest_reg = empty, .index_name = std::nullopt});
      b.emit_insn(insn::Insert{.cursor = *moved, .key_reg = rowid_now, .record_reg = empty,
                               .flag = vdbe::InsertFlags{vdbe::InsertFlags::kRecordKeeping},
                               .table_name = "update_moved"});
    }
  } else if (is_virtual) {
    b.emit_insn(insn::VUpdate{.cursor_id = table_cursor, .arg_count = n + 2, .start_reg = r, .conflict_action = 0});
  }
  if (plan.returning && !plan.returning->empty()) {
    MERIDRA_CHECK(emit_returning(b, ctx, plan.table_references, t, *plan.returning, new_rowid && !is_virtual ? *nreg : r, c, !is_virtual));
  }
  if (triggers) {
    trigger_context.time = TriggerTiming::After;
    MERIDRA_CHECK(compile_trigger_program(b, ctx.resolver, trigger_context));
  }
  if (ctx.limit_ctx) b.emit_insn(insn::DecrJumpZero{.reg = ctx.limit_ctx->reg_limit, .target_pc = end});
  if (gone) b.resolve_label_checked(*gone);
  return Unit{};
}

// An UPDATE that gives rows new rowids moves them within the table its loop walks: a moved row could be
// met again, and the walk loses its place. The rowids of the rows to change (WHERE, OFFSET and LIMIT
// applied) are therefore collected first, and the rows changed afterwards, one by one. A row may still
// move onto a collected rowid whose own row a REPLACE (or a trigger) has removed: the new rowids are kept,
// and a collected rowid among them is passed over, so that every row is changed once at most.
EngineStatus emit_rowid_changing_update(ProgramBuilder& b, UpdatePlan& plan, EmitContext& ctx,
                                        const UpdateIndexes& indexes,
                                        const std::vector<JoinOrderMember>& order, bool moves_rows) {
  const JoinedTable& t = plan.table_references.joined_tables.front();
  auto chosen = std::make_shared<BTreeTable>();
  chosen->name = "update_rowids";
  const std::size_t rowids = b.alloc_cursor_id(vdbe::CursorType::btree_table(chosen));
  b.emit_insn(insn::OpenEphemeral{.cursor_id = rowids, .is_table = true});
  const BranchOffset collected = b.allocate_label();
  MERIDRA_CHECK(open_table_loop(b, ctx, plan.table_references, order, plan.where_clause, std::nullopt, std::nullopt));
  if (!ctx.label_main_loop_end) return Err{label_main_loop_end_not_set()};
  MERIDRA_CHECK(emit_constant_terms(b, ctx, plan.table_references, plan.where_clause, order));
  const std::size_t table_cursor = b.resolve_cursor_id(vdbe::CursorKey::table(t.internal_id));
  if (ctx.reg_offset) {
    b.emit_insn(insn::IfPos{.reg = *ctx.reg_offset, .target_pc = ctx.loop_labels.front().next_row, .decrement_by = 1});
  }
  const std::size_t rowid = b.alloc_register();
  const std::size_t empty = b.alloc_register();
  b.emit_insn(insn::RowId{.cursor_id = table_cursor, .dest = rowid});
  b.emit_insn(insn::MakeRecord{.start_reg = rowid, .count = 0, .dest_reg = empty, .index_name = std::nullopt});
  // Kept on the side: neither a change the statement counts nor an inserted rowid.
  b.emit_insn(insn::Insert{.cursor = rowids, .key_reg = rowid, .record_reg = empty,
                           .flag = vdbe::InsertFlags{vdbe::InsertFlags::kRecordKeeping},
                           .table_name = chosen->name});
  if (ctx.limit_ctx) b.emit_insn(insn::DecrJumpZero{.reg = ctx.limit_ctx->reg_limit, .target_pc = collected});
  MERIDRA_CHECK(close_table_loop(b, ctx, plan.table_references, order));
  b.resolve_label_checked(collected);

  // The second walk: the collected rows, each found again by its rowid (a trigger may have removed it).
  const BranchOffset done = b.allocate_label();
  const BranchOffset loop = b.allocate_label();
  const BranchOffset next = b.allocate_label();
  std::optional<std::size_t> moved;
  if (moves_rows) {
    auto moved_table = std::make_shared<BTreeTable>();
    moved_table->name = "update_moved";
    moved = b.alloc_cursor_id(vdbe::CursorType::btree_table(moved_table));
    b.emit_insn(insn::OpenEphemeral{.cursor_id = *moved, .is_table = true});
  }
  b.emit_insn(insn::Rewind{.cursor_id = rowids, .pc_if_empty = done});
  b.resolve_label_checked(loop);
  const std::size_t current = b.alloc_register();
  b.emit_insn(insn::RowId{.cursor_id = rowids, .dest = current});
  if (moved) {
    const BranchOffset not_moved = b.allocate_label();
    b.emit_insn(insn::NotExists{.cursor = *moved, .rowid_reg = current, .target_pc = not_moved});
    b.emit_insn(insn::Goto{.target_pc = next});
    b.resolve_label_checked(not_moved);
  }
  b.emit_insn(insn::SeekRowid{.cursor_id = table_cursor, .src_reg = current, .target_pc = next});
  ctx.loop_labels.front().next_row = next;
  ctx.reg_offset.reset();
  ctx.limit_ctx.reset();
  MERIDRA_CHECK(emit_update_insns(b, plan, ctx, indexes, true, moved));
  b.resolve_label_here(next);
  b.emit_insn(insn::Next{.cursor_id = rowids, .pc_if_next = loop});
  b.resolve_label_checked(done);
  return Unit{};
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

}  // namespace

void emit_constraint_halt(ProgramBuilder& b, std::optional<parser::ResolveType> statement_resolution,
                          std::optional<parser::ResolveType> constraint_resolution, const std::string& description) {
  using R = parser::ResolveType;
  const auto in_force = statement_resolution ? statement_resolution : constraint_resolution;
  const bool no_rollback = (in_force && (*in_force == R::Fail || *in_force == R::Ignore || *in_force == R::Replace)) ||
                           b.nesting_depth > 0;
  if (!no_rollback) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::RollbackTo, .name = "_stmt"});
  b.emit_insn(insn::Halt{.err_code = 1555, .description = description});
}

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
  if (plan.table_references.joined_tables.empty()) return Err{EngineError::internal("UPDATE Plan should have only one table reference")};
  // The savepoint opens before anything can jump to the end, where it is released.
  using R = parser::ResolveType;
  const bool savepoint = b.nesting_depth == 0 && (!plan.or_conflict || *plan.or_conflict == R::Rollback || *plan.or_conflict == R::Abort);
  if (savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Begin, .name = "_stmt"});
  MERIDRA_TRY(const BranchOffset end, emit_write_frame(b, ctx, plan.table_references, plan.limit, plan.offset,
                                                       plan.limit_expr.get(), plan.offset_expr.get(),
                                                       plan.contains_constant_false_condition, OperationMode::UPDATE));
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
  for (auto& idx : plan.indexes_to_update) indexes.rewritten.push_back(IndexTarget{idx, write_cursor(idx), b.alloc_register()});
  const std::vector<std::shared_ptr<Index>> table_indexes = bt ? schema.get_indices(bt->name) : std::vector<std::shared_ptr<Index>>{};
  const bool may_replace = bt && bt->has_rowid && update_may_replace(plan, bt.get(), table_indexes);
  if (may_replace) {
    for (auto& idx : table_indexes) indexes.every.push_back(IndexCursor{idx, write_cursor(idx)});
  }
  const std::vector<JoinOrderMember> order{JoinOrderMember{t.internal_id, 0, false}};
  const auto alias = rowid_alias_column(t.table);
  const bool moves_rows = bt && bt->has_rowid &&
                          (plan.rowid_value || (alias && std::any_of(plan.set_clauses.begin(), plan.set_clauses.end(),
                                                                     [&](const auto& set) { return set.first == *alias; })));
  // A REPLACE deletes other rows, which the loop's own walk (over the table or an index) could not step
  // past safely: the rows to change are collected first, as for moved rows.
  if (moves_rows || may_replace) {
    MERIDRA_CHECK(emit_rowid_changing_update(b, plan, ctx, indexes, order, moves_rows));
  } else {
    MERIDRA_CHECK(open_table_loop(b, ctx, plan.table_references, order, plan.where_clause, std::nullopt, std::nullopt));
    MERIDRA_CHECK(emit_update_insns(b, plan, ctx, indexes, false));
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
  // A DELETE whose triggers stop it part way (RAISE) leaves none of its deletions; the savepoint opens
  // before anything can jump to the end, where it is released. Without triggers nothing refuses a row, and
  // the savepoint (which makes the pager write its pending pages) is spared.
  const auto* target_table = plan.table_references.joined_tables.empty() ? nullptr : &plan.table_references.joined_tables.front();
  const bool savepoint = b.nesting_depth == 0 && target_table && target_table->table.btree_table() &&
                         has_triggers_for_table(ctx.resolver, target_table->table.name());
  if (savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Begin, .name = "_stmt"});
  // OFFSET is honoured as UPDATE honours it: the first rows that qualify are kept.
  MERIDRA_TRY(const BranchOffset end, emit_write_frame(b, ctx, plan.table_references, plan.limit, plan.offset,
                                                       plan.limit_expr.get(), plan.offset_expr.get(),
                                                       plan.contains_constant_false_condition, OperationMode::DELETE));
  if (plan.table_references.joined_tables.empty()) return Err{EngineError::internal("DELETE: no table reference found")};
  const JoinedTable& t = plan.table_references.joined_tables.front();
  auto bt = t.table.btree_table();
  if (bt && !bt->has_rowid) return Err{EngineError::parse("DELETE from a WITHOUT ROWID table is not supported yet")};
  const bool triggers = bt && has_triggers_for_table(ctx.resolver, bt->name);
  const std::vector<JoinOrderMember> order{JoinOrderMember{t.internal_id, 0, false}};
  MERIDRA_CHECK(open_table_loop(b, ctx, plan.table_references, order, plan.where_clause, std::nullopt, std::nullopt));
  MERIDRA_CHECK(emit_constant_terms(b, ctx, plan.table_references, plan.where_clause, order));
  const std::size_t table_cursor = b.resolve_cursor_id(vdbe::CursorKey::table(t.internal_id));
  if (ctx.reg_offset) {
    b.emit_insn(insn::IfPos{.reg = *ctx.reg_offset, .target_pc = ctx.loop_labels.front().next_row, .decrement_by = 1});
  }
  const std::size_t j = b.alloc_register();
  b.emit_insn(insn::RowId{.cursor_id = table_cursor, .dest = j});
  TriggerContext trigger_context;
  if (triggers) {
    const std::size_t n = bt->columns.size();
    const std::size_t old_row = b.alloc_registers(std::max<std::size_t>(n, 1));
    for (std::size_t i = 0; i < n; ++i) {
      if (bt->columns[i].is_rowid_alias) b.emit_insn(insn::Copy{.src_reg = j, .dst_reg = old_row + i, .amount = 0});
      else b.emit_column(table_cursor, i, old_row + i);
    }
    const BranchOffset next = ctx.loop_labels.front().next_row;
    trigger_context = TriggerContext{RowRegisters{j, old_row}, std::nullopt, TriggerEventKind::Delete, {}, next, bt,
                                     TriggerTiming::Before};
    MERIDRA_CHECK(compile_trigger_program(b, ctx.resolver, trigger_context));
    // A BEFORE trigger may have deleted the row already.
    b.emit_insn(insn::NotExists{.cursor = table_cursor, .rowid_reg = j, .target_pc = next});
  }
  if (!plan.result_columns.empty()) {
    const std::size_t n = t.table.column_list().size();
    const std::size_t c = b.alloc_registers(std::max<std::size_t>(n, 1));
    for (std::size_t i = 0; i < n; ++i) {
      if (t.table.kind() == Table::Kind::Virtual) b.emit_insn(insn::VColumn{.cursor_id = table_cursor, .column = i, .dest = c + i});
      else if (t.table.column_list()[i].is_rowid_alias) b.emit_insn(insn::Copy{.src_reg = j, .dst_reg = c + i, .amount = 0});
      else b.emit_column(table_cursor, i, c + i);
    }
    MERIDRA_CHECK(emit_returning(b, ctx, plan.table_references, t, plan.result_columns, j, c, false));
  }
  if (t.table.kind() == Table::Kind::Virtual) {
    b.alloc_register();
    b.emit_insn(insn::Null{.dest = j + 1, .dest_end = std::nullopt});
    b.emit_insn(insn::VUpdate{.cursor_id = table_cursor, .arg_count = 2, .start_reg = j, .conflict_action = 0});
  } else {
    for (auto& idx : schema.get_indices(t.table.name())) {
      const std::size_t cursor = b.resolve_cursor_id(vdbe::CursorKey::index_of(t.internal_id, idx));
      const std::size_t m = idx->columns.size();
      const std::size_t d = emit_index_key_from_cursor(b, *bt, *idx, table_cursor);
      b.emit_insn(insn::IdxDelete{.start_reg = d, .num_regs = m + 1, .cursor_id = cursor});
    }
    b.emit_insn(insn::Delete{.cursor_id = table_cursor});
  }
  if (triggers) {
    trigger_context.time = TriggerTiming::After;
    MERIDRA_CHECK(compile_trigger_program(b, ctx.resolver, trigger_context));
  }
  if (ctx.limit_ctx) b.emit_insn(insn::DecrJumpZero{.reg = ctx.limit_ctx->reg_limit, .target_pc = end});
  MERIDRA_CHECK(close_table_loop(b, ctx, plan.table_references, order));
  b.resolve_label_checked(end);
  if (savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Release, .name = "_stmt"});
  b.epilogue(vdbe::TransactionMode::Write);
  hand_over();
  return Unit{};
}

}  // namespace quorl::core
