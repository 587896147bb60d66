#include "sql/core/translate/emitter/update_row.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/write_loop.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/write/check_constraints.hpp"
#include "sql/core/translate/write/index_key.hpp"
#include "sql/core/translate/write/returning.hpp"
#include "sql/core/translate/write/without_rowid_record.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using Resolve = parser::ResolveType;

// One row's UPDATE, phase by phase. Registers: rowid_ the row's rowid (NULL in a WITHOUT ROWID table,
// which has none), new_row_ .. new_row_ + columns_ - 1 the new column values (the rowid alias's holds
// NULL: its value is the rowid), new_rowid_ the new rowid when the statement assigns it, old_row_ .. the
// old values for the triggers.
class UpdateRow {
 public:
  UpdateRow(ProgramBuilder& b, UpdatePlan& plan, EmitContext& ctx, const UpdateIndexes& indexes,
            const UpdateRowRoad& road)
      : b_(b), plan_(plan), ctx_(ctx), indexes_(indexes), road_(road) {}

  EngineStatus emit() {
    MERIDRA_CHECK(prepare());
    locate();
    load_old_row();
    MERIDRA_CHECK(load_new_values());
    if (bt_) apply_affinities();
    MERIDRA_CHECK(fire(TriggerTiming::Before));
    if (bt_) MERIDRA_CHECK(check_new_row());
    if (keyed_) {
      record_row_ = emit_record_order_row(b_, *bt_, new_row_);
      settle_key_conflict();
      write_keyed_row();
    } else {
      settle_conflicts();
      write_row();
    }
    if (plan_.returning && !plan_.returning->empty()) {
      MERIDRA_CHECK(emit_returning_row(b_, plan_.table_references, *t_, *plan_.returning, rowid_now(), new_row_,
                                       ctx_.resolver));
    }
    MERIDRA_CHECK(fire(TriggerTiming::After));
    if (ctx_.limit_ctx) b_.emit_insn(insn::DecrJumpZero{.reg = ctx_.limit_ctx->reg_limit, .target_pc = end_});
    if (gone_) b_.resolve_label_checked(*gone_);
    return Unit{};
  }

 private:
  const Expr* set_for(std::size_t i) const {
    for (auto& [pos, e] : plan_.set_clauses) {
      if (pos == i) return &e;
    }
    return nullptr;
  }
  std::size_t rowid_now() const { return new_rowid_.value_or(rowid_); }
  // Whether the statement savepoint is open (write_statements.cpp opens it).
  bool savepoint() const { return b_.nesting_depth == 0; }

  EngineStatus prepare() {
    MERIDRA_INVARIANT(!plan_.table_references.joined_tables.empty() && !ctx_.loop_labels.empty(),
                      "UPDATE has its target and loop");
    t_ = &plan_.table_references.joined_tables.front();
    next_row_ = ctx_.loop_labels.front().next_row;
    if (!ctx_.label_main_loop_end) return Err{label_main_loop_end_not_set()};
    end_ = *ctx_.label_main_loop_end;
    bt_ = t_->table.btree_table();
    is_virtual_ = t_->op.is_scan() && t_->table.kind() == Table::Kind::Virtual;
    keyed_ = bt_ && !bt_->has_rowid;
    triggers_ = bt_ && has_triggers_for_table(ctx_.resolver, *bt_);
    table_cursor_ = b_.resolve_cursor_id(vdbe::CursorKey::table(t_->internal_id));
    if (const auto& idx = t_->op.index(); idx && !road_.row_sought) {
      index_cursor_ = b_.resolve_cursor_id(vdbe::CursorKey::index_of(t_->internal_id, idx));
    }
    MERIDRA_CHECK(emit_constant_terms(b_, ctx_, plan_.table_references, plan_.where_clause,
                                      {JoinOrderMember{t_->internal_id, 0, false}}));
    columns_ = t_->table.column_list().size();
    alias_ = rowid_alias_column(t_->table);
    // The new rowid's value: the rowid alias's assignment, or an assignment to the rowid of a table without one.
    rowid_value_ = alias_ ? set_for(*alias_) : (plan_.rowid_value ? &*plan_.rowid_value : nullptr);
    return Unit{};
  }

  // R, and the rowid's fate: a row that moves is looked up again (a trigger may have removed it).
  void locate() {
    rowid_ = b_.alloc_registers(is_virtual_ ? columns_ + 2 : columns_ + 1);
    new_row_ = is_virtual_ ? rowid_ + 2 : rowid_ + 1;
    if (keyed_) {
      b_.emit_insn(insn::Null{.dest = rowid_, .dest_end = std::nullopt});
      if (update_assigns_key(plan_, *bt_)) old_key_ = emit_row_key(b_, *bt_, table_cursor_);
    } else if (rowid_value_) {
      b_.emit_insn(insn::RowId{.cursor_id = table_cursor_, .dest = rowid_});
      new_rowid_ = b_.alloc_register();
      gone_ = b_.allocate_label();
      b_.emit_insn(insn::NotExists{.cursor = table_cursor_, .rowid_reg = rowid_, .target_pc = *gone_});
    } else {
      b_.emit_insn(insn::RowId{.cursor_id = table_cursor_, .dest = rowid_});
      b_.emit_insn(insn::IsNull{.reg = rowid_, .target_pc = end_});
    }
    if (is_virtual_) b_.emit_insn(insn::Copy{.src_reg = rowid_, .dst_reg = rowid_ + 1, .amount = 0});
    if (ctx_.reg_offset) b_.emit_insn(insn::IfPos{.reg = *ctx_.reg_offset, .target_pc = next_row_, .decrement_by = 1});
  }

  // Triggers see the row as it was (OLD) beside the row as it will be (NEW).
  void load_old_row() {
    if (!triggers_) return;
    const auto& cols = t_->table.column_list();
    old_row_ = b_.alloc_registers(columns_);
    for (std::size_t i = 0; i < columns_; ++i) {
      if (cols[i].is_rowid_alias) b_.emit_insn(insn::Copy{.src_reg = rowid_, .dst_reg = *old_row_ + i, .amount = 0});
      else b_.emit_table_column_as_read(table_cursor_, i, cols[i], *old_row_ + i);
    }
  }

  EngineStatus load_new_values() {
    const auto& cols = t_->table.column_list();
    for (std::size_t i = 0; i < columns_; ++i) {
      if (const Expr* e = set_for(i)) {
        MERIDRA_CHECK(assign(i, *e));
      } else if (is_virtual_) {
        b_.emit_insn(insn::VColumn{.cursor_id = table_cursor_, .column = i, .dest = new_row_ + i});
      } else if (cols[i].is_rowid_alias) {
        b_.emit_insn(insn::Null{.dest = new_row_ + i, .dest_end = std::nullopt});
      } else {
        keep(i);
      }
    }
    if (rowid_value_ && !alias_) {
      MERIDRA_CHECK(translate_expr(b_, &plan_.table_references, *rowid_value_, *new_rowid_, ctx_.resolver));
      b_.emit_insn(insn::MustBeInt{.reg = *new_rowid_});
    }
    return Unit{};
  }

  EngineStatus assign(std::size_t i, const Expr& e) {
    const Column& col = t_->table.column_list()[i];
    if (rowid_value_ && alias_ && i == *alias_ && !is_virtual_) {
      MERIDRA_CHECK(translate_expr(b_, &plan_.table_references, e, *new_rowid_, ctx_.resolver));
      b_.emit_insn(insn::MustBeInt{.reg = *new_rowid_});
      b_.emit_insn(insn::Null{.dest = new_row_ + i, .dest_end = std::nullopt});
      return Unit{};
    }
    // Computed for each row: the column affinity below converts the register in place, and a constant
    // hoisted into it would reach the next row converted (text '3.0' became 3.0, then 3).
    MERIDRA_CHECK(translate_expr_no_constant_opt(b_, &plan_.table_references, e, new_row_ + i, ctx_.resolver));
    if (col.notnull && !bt_) {
      if (!col.name) return Err{EngineError::internal("Column name must be present")};
      b_.emit_insn(insn::HaltIfNull{
          .target_reg = new_row_ + i,
          .description = std::string(t_->table.name()) + "." + *col.name,
          .err_code = 1299,
          .on_error = vdbe::HaltAction::Abort});
    }
    return Unit{};
  }

  // An unassigned column keeps its value, read from the loop's index when it holds the column, and as a
  // query reads it (NEW, RETURNING and CHECK see a REAL column's value as a real).
  void keep(std::size_t i) {
    const Column& col = t_->table.column_list()[i];
    std::optional<std::size_t> from_index;
    if (index_cursor_ && col.name) {
      const auto& idx = t_->op.index();
      for (std::size_t j = 0; j < idx->columns.size(); ++j) {
        if (idx->columns[j].name == *col.name) from_index = j;
      }
    }
    if (from_index) b_.emit_column(*index_cursor_, *from_index, new_row_ + i);
    else b_.emit_table_column(table_cursor_, i, new_row_ + i);
    b_.emit_read_affinity(col, new_row_ + i);
  }

  EngineStatus fire(TriggerTiming time) {
    if (!triggers_) return Unit{};
    if (time == TriggerTiming::Before) {
      std::vector<std::string> updated;
      for (auto& [pos, e] : plan_.set_clauses) {
        if (const auto& name = t_->table.column_list()[pos].name) updated.push_back(*name);
      }
      trigger_context_ = TriggerContext{RowRegisters{rowid_, *old_row_}, RowRegisters{rowid_now(), new_row_},
                                        TriggerEventKind::Update, std::move(updated), next_row_, bt_, time,
                                        plan_.or_conflict};
    }
    trigger_context_.time = time;
    const std::uint32_t before = b_.offset();
    MERIDRA_CHECK(compile_trigger_program(b_, ctx_.resolver, trigger_context_));
    const bool any_fires = b_.offset() != before;
    // A BEFORE trigger may have deleted the row. Where none fires, the cursor still stands on it.
    if (time == TriggerTiming::Before && any_fires) {
      b_.emit_insn(insn::NotExists{.cursor = table_cursor_, .rowid_reg = rowid_, .target_pc = next_row_});
      reload_unassigned();
    }
    return Unit{};
  }

  // A BEFORE trigger (or one its body fires) may also have changed the row: a column the statement does
  // not assign takes the value the row holds now, so that the row written back and the index entries made
  // from it agree with the entries the trigger's own writes left. An assigned column keeps its new value.
  void reload_unassigned() {
    const auto& cols = t_->table.column_list();
    for (std::size_t i = 0; i < columns_; ++i) {
      if (set_for(i) || cols[i].is_rowid_alias) continue;
      b_.emit_table_column(table_cursor_, i, new_row_ + i);
      b_.emit_read_affinity(cols[i], new_row_ + i);
    }
  }

  // The assigned values as the columns' affinities make them, before a BEFORE trigger reads them as NEW:
  // NEW.c is the value the row will hold, as in an AFTER trigger and in a BEFORE INSERT one.
  void apply_affinities() {
    // A column the SET list leaves alone keeps the value it holds, as a read gives it (keep): converting
    // it again could change its stored form (a real an index holds would come back as an integer in the
    // row).
    std::string affinities = column_affinities(bt_->columns);
    for (std::size_t i = 0; i < columns_; ++i) {
      if (!set_for(i)) affinities[i] = affinity_letter(Affinity::Blob);
    }
    b_.emit_insn(insn::Affinity{.start_reg = new_row_, .count = columns_, .affinities = std::move(affinities)});
  }

  // The checks that refuse the row outright: NOT NULL (a primary key of a WITHOUT ROWID table is NOT NULL
  // without being declared so), CHECK and STRICT.
  EngineStatus check_new_row() {
    const auto& cols = bt_->columns;
    // An assigned NULL in a NOT NULL column: OR IGNORE skips the row, OR REPLACE gives the column its default.
    for (auto& [pos, e] : plan_.set_clauses) {
      const bool key = keyed_ && cols[pos].primary_key;
      if ((!cols[pos].notnull && !key) || cols[pos].is_rowid_alias) continue;
      MERIDRA_CHECK(emit_not_null_check(b_, *bt_, pos, new_row_ + pos, plan_.or_conflict, next_row_, savepoint(),
                                        ctx_.resolver));
    }
    // The new row must pass the table's CHECK constraints; OR IGNORE leaves a row that does not.
    MERIDRA_TRY(std::vector<CheckConstraint> checks, table_check_constraints(*bt_));
    if (!checks.empty()) {
      MERIDRA_CHECK(bind_check_constraints(checks, *ctx_.resolver.schema, plan_.table_references));
      std::optional<BranchOffset> skip;
      if (plan_.or_conflict == Resolve::Ignore) skip = next_row_;
      MERIDRA_CHECK(emit_check_constraints(b_, plan_.table_references, checks, rowid_now(), new_row_, ctx_.resolver,
                                           skip, plan_.or_conflict, savepoint()));
    }
    if (bt_->is_strict) {
      b_.emit_insn(
          insn::TypeCheck{.start_reg = new_row_, .count = columns_, .check_generated = true, .table_reference = bt_});
    }
    return Unit{};
  }

  // The new index keys, then the uniqueness conflicts of the new row: its rowid when it changes, and each
  // rewritten UNIQUE key that another row holds. Those that skip the row or stop the statement come
  // before any REPLACE deletes a row.
  void settle_conflicts() {
    const std::vector<IndexTarget>& indexes = indexes_.rewritten;
    for (auto& target : indexes) {
      const Index& idx = *target.index;
      // The rowid alias's key value is the (new) rowid, not its NULL column register.
      keys_.push_back(emit_index_key_from_registers(b_, *bt_, idx, new_row_, rowid_now()));
      b_.emit_insn(insn::MakeRecord{.start_reg = keys_.back(), .count = idx.columns.size() + 1,
                                    .dest_reg = target.record_reg, .index_name = idx.name});
    }
    std::vector<std::optional<std::size_t>> conflicts;  // an index of `indexes`, none for the rowid
    std::vector<Resolve> resolutions;
    if (rowid_value_ && bt_) {
      conflicts.push_back(std::nullopt);
      resolutions.push_back(plan_.or_conflict.value_or(bt_->primary_key_conflict));
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      if (!indexes[i].index->unique) continue;
      conflicts.push_back(i);
      resolutions.push_back(plan_.or_conflict.value_or(indexes[i].index->on_conflict));
    }
    bool replaces = false;
    for (const std::size_t j : replace_last(resolutions)) {
      replaces = settle_conflict(conflicts[j], resolutions[j]) || replaces;
    }
    // A deleted row took the table cursor with it: the row being changed is found again.
    if (replaces && !rowid_value_) {
      b_.emit_insn(insn::NotExists{.cursor = table_cursor_, .rowid_reg = rowid_, .target_pc = next_row_});
    }
  }

  // One conflict of a rowid table's row: with the row holding the new rowid (`index` none) or the new
  // key of a UNIQUE index. Whether it may delete another row (REPLACE).
  bool settle_conflict(std::optional<std::size_t> index, Resolve resolution) {
    const BranchOffset ok = b_.allocate_label();
    const auto& cols = t_->table.column_list();
    std::string description;
    std::optional<std::size_t> holder;
    if (index) {
      const IndexTarget& target = indexes_.rewritten[*index];
      const Index& idx = *target.index;
      b_.emit_insn(insn::NoConflict{.cursor_id = target.cursor, .target_pc = ok, .record_reg = keys_[*index],
                                    .num_regs = idx.columns.size()});
      // The row's own entry, still in the index, is no conflict.
      holder = b_.alloc_register();
      b_.emit_insn(insn::IdxRowId{.cursor_id = target.cursor, .dest = *holder});
      b_.emit_insn(insn::Eq{
          .lhs = rowid_, .rhs = *holder, .target_pc = ok, .flags = vdbe::CmpInsFlags{}, .collation = b_.collation()});
      description = index_description(t_->table.name(), idx);
    } else {
      b_.emit_insn(insn::Eq{
          .lhs = *new_rowid_, .rhs = rowid_, .target_pc = ok, .flags = vdbe::CmpInsFlags{},
          .collation = b_.collation()});
      b_.emit_insn(insn::NotExists{.cursor = table_cursor_, .rowid_reg = *new_rowid_, .target_pc = ok});
      description = std::string(t_->table.name()) + "." + (alias_ ? cols[*alias_].name.value_or("") : "rowid");
    }
    bool replaces = false;
    if (resolution == Resolve::Ignore) {
      b_.emit_insn(insn::Goto{.target_pc = next_row_});
    } else if (resolution == Resolve::Replace) {
      replaces = true;
      if (holder) emit_replace_row(b_, *bt_, table_cursor_, *holder, indexes_.every);
      else emit_delete_conflicting_row(b_, *bt_, table_cursor_, indexes_.every);
    } else {
      emit_constraint_halt(b_, plan_.or_conflict, resolution, description);
    }
    b_.resolve_label_checked(ok);
    return replaces;
  }

  // The row written back: its index entries replaced, then the row itself (under its new rowid when it
  // moves); a virtual table's module takes the whole row.
  void write_row() {
    if (is_virtual_) {
      b_.emit_insn(
          insn::VUpdate{
              .cursor_id = table_cursor_, .arg_count = columns_ + 2, .start_reg = rowid_, .conflict_action = 0});
      return;
    }
    if (!bt_) return;
    const std::size_t q = b_.alloc_register();
    b_.emit_insn(insn::MakeRecord{.start_reg = new_row_, .count = columns_, .dest_reg = q, .index_name = std::nullopt});
    if (rowid_value_) b_.emit_insn(insn::NotExists{.cursor = table_cursor_, .rowid_reg = rowid_, .target_pc = *gone_});
    for (auto& target : indexes_.rewritten) {
      const Index& idx = *target.index;
      const std::size_t d = emit_index_key_from_cursor(b_, *bt_, idx, table_cursor_);
      b_.emit_insn(insn::IdxDelete{.start_reg = d, .num_regs = idx.columns.size() + 1, .cursor_id = target.cursor});
      b_.emit_insn(insn::IdxInsert{.cursor_id = target.cursor,
                                   .record_reg = target.record_reg,
                                   .unpacked_start = std::nullopt,
                                   .unpacked_count = std::nullopt,
                                   .flags = vdbe::IdxInsertFlags{}});
    }
    b_.emit_insn(insn::Delete{.cursor_id = table_cursor_});
    b_.emit_insn(insn::Insert{.cursor = table_cursor_, .key_reg = rowid_now(), .record_reg = q,
                              .flag = vdbe::InsertFlags{vdbe::InsertFlags::kUpdate}, .table_name = t_->identifier});
    if (road_.moved) emit_add_row_key(b_, *road_.moved, rowid_now());
  }

  // A WITHOUT ROWID table's row is one entry of its primary-key tree, keyed by the first K fields of its
  // record. A new key that another row holds is a conflict; a key equal to the old one under the key
  // columns' collations is the row's own.
  void settle_key_conflict() {
    if (!old_key_) return;
    const std::size_t k = bt_->primary_key_columns.size();
    const std::vector<std::size_t> order = without_rowid_record_columns(*bt_);
    const BranchOffset same = b_.allocate_label();
    const BranchOffset changed = b_.allocate_label();
    for (std::size_t j = 0; j < k; ++j) {
      b_.emit_insn(insn::Ne{.lhs = record_row_ + j, .rhs = *old_key_ + j, .target_pc = changed,
                            .flags = vdbe::CmpInsFlags{}, .collation = bt_->columns[order[j]].collation});
    }
    b_.emit_insn(insn::Goto{.target_pc = same});
    b_.resolve_label_checked(changed);
    const BranchOffset free = b_.allocate_label();
    b_.emit_insn(
        insn::NoConflict{.cursor_id = table_cursor_, .target_pc = free, .record_reg = record_row_, .num_regs = k});
    const Resolve resolution = plan_.or_conflict.value_or(bt_->primary_key_conflict);
    if (resolution == Resolve::Ignore) {
      b_.emit_insn(insn::Goto{.target_pc = next_row_});
    } else if (resolution == Resolve::Replace) {
      // NoConflict left the cursor on the row holding the key.
      b_.emit_insn(insn::Delete{.cursor_id = table_cursor_});
    } else {
      emit_constraint_halt(b_, plan_.or_conflict, resolution, without_rowid_key_description(*bt_));
    }
    b_.resolve_label_checked(free);
    // The probe moved the cursor: back to the row being changed.
    b_.emit_insn(
        insn::NotFound{.cursor_id = table_cursor_, .target_pc = next_row_, .record_reg = *old_key_, .num_regs = k});
    b_.resolve_label_checked(same);
  }

  void write_keyed_row() {
    const std::size_t q = b_.alloc_register();
    const std::string name = "__without_rowid_pk_" + bt_->name;
    b_.emit_insn(insn::MakeRecord{.start_reg = record_row_, .count = columns_, .dest_reg = q, .index_name = name});
    b_.emit_insn(insn::Delete{.cursor_id = table_cursor_});
    b_.emit_insn(insn::IdxInsert{.cursor_id = table_cursor_, .record_reg = q, .unpacked_start = record_row_,
                                 .unpacked_count = static_cast<std::uint16_t>(columns_),
                                 .flags = vdbe::IdxInsertFlags{}});
    if (road_.moved) emit_add_row_key(b_, *road_.moved, record_row_);
  }

  ProgramBuilder& b_;
  UpdatePlan& plan_;
  EmitContext& ctx_;
  const UpdateIndexes& indexes_;
  const UpdateRowRoad& road_;

  const JoinedTable* t_ = nullptr;
  std::shared_ptr<BTreeTable> bt_;
  BranchOffset next_row_;
  BranchOffset end_;
  bool is_virtual_ = false;
  bool keyed_ = false;  // a WITHOUT ROWID table
  bool triggers_ = false;
  std::size_t table_cursor_ = 0;
  std::optional<std::size_t> index_cursor_;
  std::size_t columns_ = 0;
  std::optional<std::size_t> alias_;
  const Expr* rowid_value_ = nullptr;
  std::size_t rowid_ = 0;
  std::size_t new_row_ = 0;
  std::size_t record_row_ = 0;  // a WITHOUT ROWID table's new row in record order (emit_record_order_row)
  std::optional<std::size_t> new_rowid_;
  std::optional<BranchOffset> gone_;
  std::optional<std::size_t> old_row_;
  std::optional<std::size_t> old_key_;
  std::vector<std::size_t> keys_;
  TriggerContext trigger_context_;
};

}  // namespace

bool update_assigns_key(const UpdatePlan& plan, const BTreeTable& table) {
  return std::any_of(plan.set_clauses.begin(), plan.set_clauses.end(),
                     [&](const auto& set) { return table.columns[set.first].primary_key; });
}

EngineStatus emit_update_row(ProgramBuilder& b, UpdatePlan& plan, EmitContext& ctx, const UpdateIndexes& indexes,
                             const UpdateRowRoad& road) {
  return UpdateRow(b, plan, ctx, indexes, road).emit();
}

}  // namespace quorl::core
