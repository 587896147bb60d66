#include "sql/core/translate/insert/insert_row.hpp"

#include <algorithm>
#include <limits>

#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/insert/column_mapping.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/write/index_key.hpp"
#include "sql/core/translate/write/returning.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using Resolve = parser::ResolveType;

struct IndexEntry {
  const IndexCursor* target;
  std::size_t key;     // k + 1 registers
  std::size_t record;  // the entry
};

std::optional<std::size_t> rowid_alias(const BTreeTable& table) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].is_rowid_alias) return i;
  }
  return std::nullopt;
}

// One row of a rowid table, phase by phase. Registers: R the rowid, R + 1 .. R + n the column values (the
// rowid alias's holds NULL: its value is the rowid).
class InsertRow {
 public:
  InsertRow(vdbe::ProgramBuilder& b, const InsertRowTarget& t)
      : b_(b), t_(t), table_(*t.table), n_(table_.columns.size()), rowid_(t.rowid_reg) {}

  EngineStatus emit() {
    assign_rowid();
    // Values are stored as the columns' affinities make them (so '42' is an integer in an INTEGER column,
    // as an index probe or a comparison with the column expects).
    b_.emit_insn(insn::Affinity{.start_reg = t_.first_column, .count = n_,
                                .affinities = column_affinities(table_.columns)});
    row_end_ = b_.allocate_label();
    triggers_ = has_triggers_for_table(t_.env, table_);
    trigger_ = TriggerContext{.old_row = std::nullopt, .new_row = RowRegisters{rowid_, t_.first_column},
                              .event = TriggerEventKind::Insert, .updated_columns = {}, .skip_row_label = row_end_,
                              .table = t_.table, .time = TriggerTiming::Before, .conflict = t_.or_conflict};
    MERIDRA_CHECK(fire(TriggerTiming::Before));
    MERIDRA_CHECK(check_row());
    make_index_entries();
    MERIDRA_CHECK(settle_conflicts());
    write_row();
    if (t_.returning && !t_.returning->empty()) {
      MERIDRA_CHECK(emit_returning_row(b_, *t_.target_refs, t_.target_refs->joined_tables.front(), *t_.returning,
                                       rowid_, t_.first_column, t_.env));
    }
    MERIDRA_CHECK(fire(TriggerTiming::After));
    b_.resolve_label_checked(row_end_);
    return Unit{};
  }

 private:
  // A uniqueness conflict the row may meet: on its rowid (`entry` none) or on a UNIQUE key.
  struct Conflict {
    const IndexEntry* entry;
    Resolve resolution;
    const UpsertAction* action;
    bool answered;  // an UPSERT clause settles it
  };

  // The rowid: a supplied non-NULL value, else a new one.
  void assign_rowid() {
    const BranchOffset rowid_ready = b_.allocate_label();
    if (t_.rowid_given) {
      b_.emit_insn(insn::NotNull{.reg = rowid_, .target_pc = rowid_ready});
    }
    const std::size_t largest = t_.sequence ? t_.sequence->largest_reg : 0;
    b_.emit_insn(insn::NewRowid{.cursor = t_.table_cursor, .rowid_reg = rowid_, .prev_largest_reg = largest});
    if (t_.rowid_given) {
      b_.resolve_label_checked(rowid_ready);
      b_.emit_insn(insn::MustBeInt{.reg = rowid_});
      if (t_.sequence) emit_autoincrement_note_rowid(b_, *t_.sequence, rowid_);
    }
  }

  EngineStatus fire(TriggerTiming time) {
    if (!triggers_) return Unit{};
    trigger_.time = time;
    return compile_trigger_program(b_, t_.env, trigger_);
  }

  // Checks that refuse the row outright come first, so no conflict action has changed anything yet. Under
  // OR IGNORE a NULL skips the row; under OR REPLACE it takes the column's default when there is one.
  EngineStatus check_row() {
    for (std::size_t i = 0; i < n_; ++i) {
      if (!table_.columns[i].notnull || table_.columns[i].is_rowid_alias) continue;
      MERIDRA_CHECK(emit_not_null_check(b_, table_, i, t_.first_column + i, t_.or_conflict, row_end_,
                                        t_.statement_savepoint, t_.env));
    }
    if (table_.is_strict) {
      b_.emit_insn(insn::TypeCheck{.start_reg = t_.first_column, .count = n_, .check_generated = true,
                                   .table_reference = t_.table});
    }
    if (t_.checks && !t_.checks->empty()) {
      std::optional<BranchOffset> skip;
      if (t_.or_conflict == Resolve::Ignore) skip = row_end_;
      MERIDRA_CHECK(emit_check_constraints(b_, *t_.target_refs, *t_.checks, rowid_, t_.first_column, t_.env, skip,
                                           t_.or_conflict, t_.statement_savepoint));
    }
    return Unit{};
  }

  // The row's key and entry in each index, made before any conflict is looked for.
  void make_index_entries() {
    for (const IndexCursor& ic : t_.indexes) {
      const Index& index = *ic.index;
      const std::size_t key = emit_index_key_from_registers(b_, table_, index, t_.first_column, rowid_);
      const std::size_t record = b_.alloc_register();
      b_.emit_insn(insn::MakeRecord{.start_reg = key, .count = index.columns.size() + 1, .dest_reg = record,
                                    .index_name = index.name});
      entries_.push_back({&ic, key, record});
    }
  }

  // The uniqueness conflicts the row may meet: its rowid (only a supplied one can meet a row) and each
  // UNIQUE key. Those the targets of ON CONFLICT clauses name come first, in the order the clauses are
  // written, so the first clause whose target the row breaks is the one that runs; the others follow in
  // table order. Those an UPSERT clause answers, or that skip the row or stop the statement, are settled
  // before any REPLACE deletes a row the row would otherwise have left in place.
  EngineStatus settle_conflicts() {
    std::vector<Conflict> conflicts;
    if (t_.rowid_given) {
      const UpsertAction* action = t_.upsert ? t_.upsert->for_rowid() : nullptr;
      conflicts.push_back({nullptr, t_.or_conflict.value_or(table_.primary_key_conflict), action,
                           t_.upsert && (t_.upsert->catch_all_do_nothing || action)});
    }
    for (const IndexEntry& e : entries_) {
      const Index& index = *e.target->index;
      if (!index.unique) continue;
      const UpsertAction* action = t_.upsert ? t_.upsert->for_index(index.name) : nullptr;
      conflicts.push_back({&e, t_.or_conflict.value_or(index.on_conflict), action,
                           t_.upsert && (t_.upsert->catch_all_do_nothing || action)});
    }
    std::stable_sort(conflicts.begin(), conflicts.end(), [](const Conflict& x, const Conflict& y) {
      const std::size_t last = std::numeric_limits<std::size_t>::max();
      return (x.action ? x.action->clause : last) < (y.action ? y.action->clause : last);
    });
    std::vector<Resolve> resolutions;
    for (const Conflict& c : conflicts) resolutions.push_back(c.answered ? Resolve::Abort : c.resolution);
    bool replaced = false;
    for (const std::size_t i : replace_last(resolutions)) {
      MERIDRA_TRY(const bool replaces, settle_conflict(conflicts[i], resolutions[i]));
      replaced = replaces || replaced;
    }
    if (replaced) {
      const BranchOffset placed = b_.allocate_label();
      b_.emit_insn(insn::SeekRowid{.cursor_id = t_.table_cursor, .src_reg = rowid_, .target_pc = placed});
      b_.resolve_label_checked(placed);
    }
    return Unit{};
  }

  // One conflict, settled by its UPSERT clause, by skipping the row, by deleting the row that holds the
  // key (REPLACE) or by stopping the statement. Whether it may have deleted a row.
  EngineResult<bool> settle_conflict(const Conflict& c, Resolve resolution) {
    const BranchOffset ok = b_.allocate_label();
    if (c.entry) {
      b_.emit_insn(insn::NoConflict{.cursor_id = c.entry->target->cursor, .target_pc = ok, .record_reg = c.entry->key,
                                    .num_regs = c.entry->target->index->columns.size()});
    } else {
      b_.emit_insn(insn::NotExists{.cursor = t_.table_cursor, .rowid_reg = rowid_, .target_pc = ok});
    }
    // The row holding the key: under the table cursor already for a rowid conflict.
    std::optional<std::size_t> holder;
    if (c.entry && (c.action || resolution == Resolve::Replace)) {
      holder = b_.alloc_register();
      b_.emit_insn(insn::IdxRowId{.cursor_id = c.entry->target->cursor, .dest = *holder});
    }
    bool replaced = false;
    if (c.answered && (!c.action || c.action->do_nothing)) {
      b_.emit_insn(insn::Goto{.target_pc = row_end_});
    } else if (c.action) {
      const BranchOffset gone = b_.allocate_label();
      if (holder) b_.emit_insn(insn::SeekRowid{.cursor_id = t_.table_cursor, .src_reg = *holder, .target_pc = gone});
      UpsertSite here{t_.schema, t_.table, t_.table_cursor, t_.first_column, rowid_,       row_end_,
                      t_.indexes, t_.env,  t_.target_refs,  t_.returning,    t_.checks};
      MERIDRA_CHECK(emit_upsert_update(b_, here, *c.action));
      b_.resolve_label_checked(gone);
    } else if (c.resolution == Resolve::Replace) {
      replaced = true;
      if (holder) emit_replace_row(b_, table_, t_.table_cursor, *holder, t_.indexes);
      else emit_delete_conflicting_row(b_, table_, t_.table_cursor, t_.indexes);
    } else if (c.resolution == Resolve::Ignore) {
      b_.emit_insn(insn::Goto{.target_pc = row_end_});
    } else if (c.entry) {
      emit_conflict_halt(b_, resolution, t_.statement_savepoint, 1555,
                         index_description(table_.name, *c.entry->target->index));
    } else {
      const std::optional<std::size_t> alias = rowid_alias(table_);
      emit_conflict_halt(b_, resolution, t_.statement_savepoint, 1555,
                         table_.name + "." + (alias ? table_.columns[*alias].name.value_or("rowid") : "rowid"));
    }
    b_.resolve_label_checked(ok);
    return replaced;
  }

  // The index entries, then the row.
  void write_row() {
    for (const IndexEntry& e : entries_) {
      const std::size_t count = e.target->index->columns.size() + 1;
      b_.emit_insn(insn::IdxInsert{.cursor_id = e.target->cursor, .record_reg = e.record, .unpacked_start = e.key,
                                   .unpacked_count = static_cast<std::uint16_t>(count),
                                   .flags = vdbe::IdxInsertFlags{}});
    }
    b_.emit_insn(insn::MakeRecord{.start_reg = t_.first_column, .count = n_, .dest_reg = t_.record_reg,
                                  .index_name = std::nullopt});
    b_.emit_insn(insn::Insert{.cursor = t_.table_cursor, .key_reg = rowid_, .record_reg = t_.record_reg,
                              .flag = vdbe::InsertFlags{vdbe::InsertFlags::kLastRowid}, .table_name = table_.name});
  }

  vdbe::ProgramBuilder& b_;
  const InsertRowTarget& t_;
  const BTreeTable& table_;
  const std::size_t n_;
  const std::size_t rowid_;

  BranchOffset row_end_;
  bool triggers_ = false;
  TriggerContext trigger_;
  std::vector<IndexEntry> entries_;
};

}  // namespace

EngineStatus emit_insert_row(vdbe::ProgramBuilder& b, const InsertRowTarget& t) {
  return InsertRow(b, t).emit();
}

}  // namespace quorl::core
