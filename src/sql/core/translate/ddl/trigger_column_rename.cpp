/*
 * Carries a column rename into the stored triggers of its table, in two stages.
 * triggers_naming_renamed_column parses each trigger's stored text, renames the column in the
 * syntax tree and writes the tree back as text, leaving out triggers that do not name the column.
 * It emits no instructions, so an error there adds nothing to the program.
 * emit_renamed_trigger_rows takes the resulting list and emits, for each trigger, a scan of the
 * schema table that overwrites the sql column of its row.
 */
#include "sql/core/translate/ddl/trigger_column_rename.hpp"

#include <set>

#include "sql/core/schema/entry_reader.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/view_trigger_entry.hpp"
#include "sql/core/translate/trigger/row_references.hpp"
#include "sql/core/translate/write/identifier_text.hpp"
#include "sql/core/translate/write/schema_rows.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using vdbe::CmpInsFlags;

// The UPDATE OF list with the column renamed; whether it named the column.
bool rename_in_update_of(parser::TriggerEvent& event, const std::string& from_key, const parser::Name& to) {
  if (!event.columns) return false;
  bool named = false;
  // The list is built anew because the new name may already be in it. Renaming a to b in `UPDATE
  // OF a, b` starts with single(b), and inserting the second b adds nothing, so `b` is left;
  // `UPDATE OF a, c` becomes `b, c`. The result of insert is dropped because a duplicate is
  // expected here.
  std::optional<parser::DistinctNames> renamed;
  for (const parser::Name& column : *event.columns) {
    const bool hit = normalize_ident(column.text) == from_key;
    named = named || hit;
    const parser::Name name = hit ? to : column;
    // A list naming both the old and the new name keeps the one.
    if (!renamed) renamed = parser::DistinctNames::single(name);
    else (void)renamed->insert(name);
  }
  // Without a hit the rebuilt list is discarded and the event keeps the one it had.
  if (named) event.columns = std::move(renamed);
  return named;
}

// The trigger's statement with the column renamed, none when it does not name the column.
EngineResult<std::optional<std::string>> renamed_trigger_text(const Trigger& trigger, const std::string& from_key,
                                                              const parser::Name& to) {
  // Works on a fresh parse of the stored text, so the Trigger held by the schema is left as it
  // stands.
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(trigger.sql));
  auto* create = plain_statement<parser::ParsedStatement::CreateTrigger>(command);
  if (!create) {
    return Err{EngineError::internal("the stored text of trigger " + trigger.name + " is no CREATE TRIGGER")};
  }
  bool named = rename_in_update_of(create->event, from_key, to);
  // Called for the NEW and OLD references the walk finds. The row word is ignored because both
  // rows belong to the trigger's table, so the column name alone decides. from_key must already be
  // normalized, as only the reference's side is normalized here.
  const auto rename_column = [&](parser::Expr& node, RowWord, const parser::Name& column) -> EngineStatus {
    if (normalize_ident(column.text) != from_key) return Unit{};
    std::get<parser::Expr::Qualified>(node.v).column = to;
    named = true;
    return Unit{};
  };
  const RowReferenceWalk rename{RowWords{}, rename_column};
  if (create->when_clause) MERIDRA_CHECK(for_each_row_reference(*create->when_clause, rename));
  for (parser::TriggerCommand& body_command : create->commands) {
    MERIDRA_CHECK(for_each_row_reference(body_command, rename));
  }
  // None tells the caller to leave this trigger's row alone, instead of storing the same statement
  // written out again.
  if (!named) return std::optional<std::string>();
  return std::optional<std::string>(command->statement.write_tokens());
}

// Writes `sql` into the sql column of the schema row of trigger `name`, reached through `cursor` (a write
// cursor on sqlite_schema); the row keeps its rowid and its other columns.
void emit_trigger_sql_update(vdbe::ProgramBuilder& b, std::size_t cursor, const std::string& name,
                             const std::string& sql) {
  const std::size_t wanted_type = b.alloc_register();
  b.emit_insn(insn::String8{.value = "trigger", .dest = wanted_type});
  const std::size_t wanted_name = b.alloc_register();
  b.emit_insn(insn::String8{.value = name, .dest = wanted_name});
  const std::size_t rowid = b.alloc_register();
  // MakeRecord reads its fields from consecutive registers, so the five are allocated as one run:
  // row to row + 3 receive type, name, tbl_name and rootpage as stored, and row + 4 the new sql.
  const std::size_t row = b.alloc_registers(5);
  const std::size_t record = b.alloc_register();
  const BranchOffset loop = b.allocate_label();
  const BranchOffset skip = b.allocate_label();
  const BranchOffset end = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  for (std::size_t i = 0; i < 4; ++i) b.emit_column(cursor, i, row + i);
  // The type is tested as well as the name, since a schema row of another type may bear the same
  // name. A NULL in either column also jumps to skip, so such a row is not rewritten.
  b.emit_insn(insn::Ne{.lhs = row, .rhs = wanted_type, .target_pc = skip,
                       .flags = CmpInsFlags{}.with_jump_if_null(), .collation = Collation::Binary});
  // Trigger names are matched as the schema matches them (the row keeps the name as declared).
  b.emit_insn(insn::Ne{.lhs = row + 1, .rhs = wanted_name, .target_pc = skip,
                       .flags = CmpInsFlags{}.with_jump_if_null(), .collation = Collation::NoCase});
  b.emit_insn(insn::String8{.value = sql, .dest = row + 4});
  // The record goes back under the rowid of the row being visited, so the Insert replaces that row
  // and does not add a second one.
  b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = rowid});
  b.emit_insn(insn::MakeRecord{.start_reg = row, .count = 5, .dest_reg = record, .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = cursor, .key_reg = rowid, .record_reg = record, .flag = vdbe::InsertFlags{},
                           .table_name = "sqlite_schema"});
  // Rows that failed a test and the row just rewritten both arrive here; the scan does not stop at
  // a match but runs to the end of the table.
  b.resolve_label_here(skip);
  b.emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = loop});
  b.resolve_label_checked(end);
}

}  // namespace

EngineResult<std::vector<RenamedTrigger>> triggers_naming_renamed_column(const Schema& schema,
                                                                         const BTreeTable& table,
                                                                         std::string_view from, std::string_view to) {
  const std::string from_key = normalize_ident(from);
  // Dequoted first and then written by sql_identifier, so the quotes the caller used are not taken
  // as part of the name.
  const parser::Name to_name(sql_identifier(dequote_identifier(to)));
  std::vector<RenamedTrigger> out;
  for (const std::shared_ptr<const Trigger>& trigger : schema.get_triggers_of(table)) {
    MERIDRA_TRY(std::optional<std::string> sql, renamed_trigger_text(*trigger, from_key, to_name));
    if (!sql) continue;
    // The new text is parsed back, so the renamed Trigger is made from the very string that will
    // be stored.
    MERIDRA_TRY(Trigger renamed, parse_create_trigger_entry(*sql));
    // A TEMP trigger can be stored in another database than its table, so the trigger's own
    // database is asked for first and the table's serves only as the fallback.
    const std::uint32_t database = schema.trigger_database(*trigger).value_or(table.db_index);
    out.push_back(RenamedTrigger{database, trigger, std::make_shared<const Trigger>(std::move(renamed)),
                                 std::move(*sql)});
  }
  return out;
}

EngineStatus emit_renamed_trigger_rows(vdbe::ProgramBuilder& b, const Schema& schema,
                                       const std::vector<RenamedTrigger>& triggers, std::size_t table_database) {
  // A set, so that a database holding several of the triggers is read again once: with the table
  // in database 0 and two TEMP triggers in database 1, it ends as {1}.
  std::set<std::size_t> others;
  for (const RenamedTrigger& renamed : triggers) {
    MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, renamed.database));
    emit_trigger_sql_update(b, cursor, renamed.trigger->name, renamed.sql);
    if (renamed.database != table_database) others.insert(renamed.database);
  }
  // Emitted after the row updates of all the triggers, so that the reparse finds the new texts in
  // place.
  for (std::size_t database : others) b.emit_schema_reparse(database);
  return Unit{};
}

}  // namespace quorl::core
