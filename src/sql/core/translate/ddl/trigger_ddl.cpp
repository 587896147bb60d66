#include "sql/core/translate/ddl/trigger_ddl.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/view_trigger_entry.hpp"
#include "sql/core/translate/trigger/row_references.hpp"
#include "sql/core/translate/trigger/trigger_select.hpp"
#include "sql/core/translate/write/schema_row_delete.hpp"
#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// Every NEW and OLD reference of the WHEN clause and the body, checked with stand-in registers.
EngineStatus validate_trigger_row_references(const Trigger& trigger, const BTreeTable& table) {
  RowReferences refs;
  refs.table = &table;
  if (trigger.event.kind != TriggerEvent::Kind::Insert) refs.old_row = RowRegisters{0, 0};
  if (trigger.event.kind != TriggerEvent::Kind::Delete) refs.new_row = RowRegisters{0, 0};
  if (trigger.when_clause) {
    parser::Expr when = parser::copy_expr(*trigger.when_clause);
    MERIDRA_CHECK(rewrite_row_references(when, refs));
  }
  for (const parser::TriggerCommand& command : *trigger.commands) {
    if (const auto* select = std::get_if<parser::TriggerCommand::SelectCmd>(&command.v); select && select->select) {
      MERIDRA_CHECK(check_trigger_select(*select->select, trigger.name));
    }
    MERIDRA_CHECK(trigger_command_to_statement(command, refs));
  }
  return Unit{};
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_create_trigger(
    const Schema& schema, std::unique_ptr<parser::ParsedStatement::CreateTrigger> stmt, vdbe::ProgramBuilder b) {
  b.reserve(30);
  std::optional<std::string_view> db_name;
  if (stmt->trigger_name.db_name) db_name = stmt->trigger_name.db_name->text;
  MERIDRA_TRY(std::size_t db, b.resolve_ddl_database_id(db_name, stmt->temporary));
  const std::string trigger_name = normalize_ident(stmt->trigger_name.name.text);
  const std::string table_name = normalize_ident(stmt->tbl_name.name.text);
  if (schema.has_trigger(trigger_name)) {
    if (stmt->if_not_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("trigger " + trigger_name + " already exists")};
  }
  const std::shared_ptr<const Table> table = schema.get_table(table_name);
  if (!table) return Err{EngineError::parse("no such table: " + table_name)};
  const parser::TriggerTime time = stmt->time.value_or(parser::TriggerTime::Before);
  if (table->kind() == Table::Kind::View && time != parser::TriggerTime::InsteadOf) {
    return Err{EngineError::parse(std::string("cannot create ") +
                                  (time == parser::TriggerTime::After ? "AFTER" : "BEFORE") +
                                  " trigger on view: " + table_name)};
  }
  if (table->kind() != Table::Kind::View && time == parser::TriggerTime::InsteadOf) {
    return Err{EngineError::parse("cannot create INSTEAD OF trigger on table: " + table_name)};
  }
  if (table->kind() != Table::Kind::View && table->kind() != Table::Kind::BTree) {
    return Err{EngineError::parse("cannot create trigger on " + table_name +
                                  ": only ordinary tables and views can have triggers")};
  }
  // Writes to a WITHOUT ROWID table fire no trigger here: a trigger on one would never run.
  if (std::shared_ptr<BTreeTable> btree = table->btree_table(); btree && !btree->has_rowid) {
    return Err{
        EngineError::parse("cannot create trigger on " + table_name + ": WITHOUT ROWID tables cannot have triggers")};
  }
  const std::string stored_name = stored_object_name(stmt->trigger_name.name.text);
  parser::ParsedStatement statement;
  statement.v = std::move(stmt);
  const std::string sql = statement.write_tokens();
  const Trigger trigger =
      build_trigger_object(std::move(*statement.get<parser::ParsedStatement::CreateTrigger>()), sql);
  if (std::shared_ptr<BTreeTable> btree = table->btree_table())
    MERIDRA_CHECK(validate_trigger_row_references(trigger, *btree));

  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db));
  emit_schema_entry(b, cursor, "trigger", stored_name, std::string(table->name()), std::nullopt, sql);
  emit_schema_change_tail(b, db, trigger_row_filter(stored_name));
  return b;
}

EngineResult<vdbe::ProgramBuilder> translate_drop_trigger(const Schema& schema, const parser::QualifiedName& name,
                                                          bool if_exists, vdbe::ProgramBuilder b) {
  b.reserve(30);
  const std::string trigger_name = normalize_ident(name.name.text);
  std::optional<std::string_view> db_name;
  if (name.db_name) {
    db_name = name.db_name->text;
    MERIDRA_CHECK(b.resolve_ddl_database_id(db_name, false));
  }
  if (!schema.has_trigger(trigger_name)) {
    if (if_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("no such trigger: " + trigger_name)};
  }
  // The database whose schema holds the trigger, as the schema records it.
  const std::size_t db = schema.get_table_database_id(db_name, trigger_name);
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db));
  emit_delete_schema_rows(b, cursor, SchemaRowSelector{.name_column = 1, .name = trigger_name, .type = "trigger"});
  b.emit_schema_version_bump(db);
  b.emit_insn(insn::DropTrigger{.trigger_name = trigger_name});
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

}  // namespace quorl::core
