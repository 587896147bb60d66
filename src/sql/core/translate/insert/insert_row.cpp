#include "sql/core/translate/insert/insert_row.hpp"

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

void emit_halt(vdbe::ProgramBuilder& b, const InsertRowTarget& t, int code, const std::string& description) {
  if (t.statement_savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::RollbackTo, .name = "_stmt"});
  b.emit_insn(insn::Halt{.err_code = static_cast<std::size_t>(code), .description = description});
}

std::optional<std::size_t> rowid_alias(const BTreeTable& table) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].is_rowid_alias) return i;
  }
  return std::nullopt;
}

}  // namespace

EngineStatus emit_insert_row(vdbe::ProgramBuilder& b, const InsertRowTarget& t) {
  const BTreeTable& table = *t.table;
  const std::size_t n = table.columns.size();
  const std::size_t rowid = t.rowid_reg;
  const std::optional<std::size_t> alias = rowid_alias(table);
  const UpsertSite site{t.schema, t.table, t.table_cursor, t.first_column, rowid,       BranchOffset{},
                        t.indexes, t.env,   t.target_refs,  t.returning,    t.checks};

  // The rowid: a supplied non-NULL value, else a new one.
  const BranchOffset rowid_ready = b.allocate_label();
  if (t.rowid_given) {
    b.emit_insn(insn::NotNull{.reg = rowid, .target_pc = rowid_ready});
  }
  const std::size_t largest = t.sequence ? t.sequence->largest_reg : 0;
  b.emit_insn(insn::NewRowid{.cursor = t.table_cursor, .rowid_reg = rowid, .prev_largest_reg = largest});
  if (t.rowid_given) {
    b.resolve_label_checked(rowid_ready);
    b.emit_insn(insn::MustBeInt{.reg = rowid});
    if (t.sequence) emit_autoincrement_note_rowid(b, *t.sequence, rowid);
  }
  // Values are stored as the columns' affinities make them (so '42' is an integer in an INTEGER column,
  // as an index probe or a comparison with the column expects).
  b.emit_insn(insn::Affinity{.start_reg = t.first_column, .count = n, .affinities = column_affinities(table.columns)});

  const BranchOffset row_end = b.allocate_label();
  UpsertSite here = site;
  here.row_end = row_end;
  const bool triggers = has_triggers_for_table(t.env, table.name);
  TriggerContext trigger{.old_row = std::nullopt, .new_row = RowRegisters{rowid, t.first_column},
                         .event = TriggerEventKind::Insert, .updated_columns = {}, .skip_row_label = row_end,
                         .table = t.table, .time = TriggerTiming::Before};
  if (triggers) MERIDRA_CHECK(compile_trigger_program(b, t.env, trigger));

  // Checks that refuse the row outright come first, so no conflict action has changed anything yet. Under
  // OR IGNORE a NULL skips the row; under OR REPLACE it takes the column's default when there is one.
  for (std::size_t i = 0; i < n; ++i) {
    if (!table.columns[i].notnull || table.columns[i].is_rowid_alias) continue;
    MERIDRA_CHECK(emit_not_null_check(b, table, i, t.first_column + i, t.or_conflict, row_end, t.statement_savepoint,
                                      t.env));
  }
  if (table.is_strict) {
    b.emit_insn(insn::TypeCheck{.start_reg = t.first_column, .count = n, .check_generated = true,
                                .table_reference = t.table});
  }
  if (t.checks && !t.checks->empty()) {
    std::optional<BranchOffset> skip;
    if (t.or_conflict == Resolve::Ignore) skip = row_end;
    MERIDRA_CHECK(emit_check_constraints(b, *t.target_refs, *t.checks, rowid, t.first_column, t.env, skip,
                                         t.statement_savepoint));
  }

  // Index keys, and the uniqueness conflicts the row may meet: its rowid (only a supplied one can meet a
  // row) and each UNIQUE key. Those an UPSERT clause answers, or that skip the row or stop the statement,
  // are settled before any REPLACE deletes a row the row would otherwise have left in place.
  std::vector<IndexEntry> entries;
  for (const IndexCursor& ic : t.indexes) {
    const Index& index = *ic.index;
    const std::size_t key = emit_index_key_from_registers(b, table, index, t.first_column, rowid);
    const std::size_t record = b.alloc_register();
    b.emit_insn(insn::MakeRecord{.start_reg = key, .count = index.columns.size() + 1, .dest_reg = record,
                                 .index_name = index.name});
    entries.push_back({&ic, key, record});
  }
  struct Conflict {
    const IndexEntry* entry;  // none for the rowid
    Resolve resolution;
    const UpsertAction* action;
    bool answered;  // an UPSERT clause settles it
  };
  std::vector<Conflict> conflicts;
  if (t.rowid_given) {
    const UpsertAction* action = t.upsert ? t.upsert->for_rowid() : nullptr;
    conflicts.push_back({nullptr, t.or_conflict.value_or(table.primary_key_conflict), action,
                         t.upsert && (t.upsert->catch_all_do_nothing || action)});
  }
  for (const IndexEntry& e : entries) {
    const Index& index = *e.target->index;
    if (!index.unique) continue;
    const UpsertAction* action = t.upsert ? t.upsert->for_index(index.name) : nullptr;
    conflicts.push_back({&e, t.or_conflict.value_or(index.on_conflict), action,
                         t.upsert && (t.upsert->catch_all_do_nothing || action)});
  }
  std::vector<Resolve> resolutions;
  for (const Conflict& c : conflicts) resolutions.push_back(c.answered ? Resolve::Abort : c.resolution);
  bool replaced = false;
  for (const std::size_t i : replace_last(resolutions)) {
    const Conflict& c = conflicts[i];
    const BranchOffset ok = b.allocate_label();
    if (c.entry) {
      b.emit_insn(insn::NoConflict{.cursor_id = c.entry->target->cursor, .target_pc = ok, .record_reg = c.entry->key,
                                   .num_regs = c.entry->target->index->columns.size()});
    } else {
      b.emit_insn(insn::NotExists{.cursor = t.table_cursor, .rowid_reg = rowid, .target_pc = ok});
    }
    // The row holding the key: under the table cursor already for a rowid conflict.
    std::optional<std::size_t> holder;
    if (c.entry && (c.action || resolutions[i] == Resolve::Replace)) {
      holder = b.alloc_register();
      b.emit_insn(insn::IdxRowId{.cursor_id = c.entry->target->cursor, .dest = *holder});
    }
    if (c.answered && (!c.action || c.action->do_nothing)) {
      b.emit_insn(insn::Goto{.target_pc = row_end});
    } else if (c.action) {
      const BranchOffset gone = b.allocate_label();
      if (holder) b.emit_insn(insn::SeekRowid{.cursor_id = t.table_cursor, .src_reg = *holder, .target_pc = gone});
      MERIDRA_CHECK(emit_upsert_update(b, here, *c.action));
      b.resolve_label_checked(gone);
    } else if (c.resolution == Resolve::Replace) {
      replaced = true;
      if (holder) emit_replace_row(b, table, t.table_cursor, *holder, t.indexes);
      else emit_delete_conflicting_row(b, table, t.table_cursor, t.indexes);
    } else if (c.resolution == Resolve::Ignore) {
      b.emit_insn(insn::Goto{.target_pc = row_end});
    } else if (c.entry) {
      emit_halt(b, t, 1555, index_description(table.name, *c.entry->target->index));
    } else {
      emit_halt(b, t, 1555, table.name + "." + (alias ? table.columns[*alias].name.value_or("rowid") : "rowid"));
    }
    b.resolve_label_checked(ok);
  }
  if (replaced) {
    const BranchOffset placed = b.allocate_label();
    b.emit_insn(insn::SeekRowid{.cursor_id = t.table_cursor, .src_reg = rowid, .target_pc = placed});
    b.resolve_label_checked(placed);
  }

  for (const IndexEntry& e : entries) {
    const std::size_t count = e.target->index->columns.size() + 1;
    b.emit_insn(insn::IdxInsert{.cursor_id = e.target->cursor, .record_reg = e.record, .unpacked_start = e.key,
                                .unpacked_count = static_cast<std::uint16_t>(count), .flags = vdbe::IdxInsertFlags{}});
  }
  b.emit_insn(insn::MakeRecord{.start_reg = t.first_column, .count = n, .dest_reg = t.record_reg,
                               .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = t.table_cursor, .key_reg = rowid, .record_reg = t.record_reg,
                           .flag = vdbe::InsertFlags{}, .table_name = table.name});
  if (t.returning && !t.returning->empty()) {
    MERIDRA_CHECK(emit_returning_row(b, *t.target_refs, t.target_refs->joined_tables.front(), *t.returning, rowid,
                                     t.first_column, t.env));
  }
  if (triggers) {
    trigger.time = TriggerTiming::After;
    MERIDRA_CHECK(compile_trigger_program(b, t.env, trigger));
  }
  b.resolve_label_checked(row_end);
  return Unit{};
}

}  // namespace quorl::core
