#include "sql/core/translate/ddl/trigger_ddl.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/view_trigger_entry.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/core/translate/ddl/stored_text_databases.hpp"
#include "sql/core/translate/trigger/row_references.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/trigger/trigger_select.hpp"
#include "sql/core/translate/write/identifier_text.hpp"
#include "sql/core/translate/write/schema_row_delete.hpp"
#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/core/translate/write/system_tables.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// Every NEW and OLD reference of the WHEN clause and the body, checked with stand-in registers: NEW of a
// DELETE trigger and OLD of an INSERT trigger are refused, a column the table does not have yet passes
// (each firing before it is added fails with "no such column").
EngineStatus validate_trigger_row_references(const Trigger& trigger, const BTreeTable& table) {
  RowReferences refs;
  refs.table = &table;
  refs.later_columns_pass = true;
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

// A body that writes a schema table would fail every statement that fires it: refused when the trigger
// is made, as the statement would be.
EngineStatus refuse_schema_table_writes(const Schema& schema, const Trigger& trigger) {
  for (const parser::TriggerCommand& command : *trigger.commands) {
    const parser::Name* target = std::visit(
        [](const auto& c) -> const parser::Name* {
          if constexpr (std::is_same_v<std::decay_t<decltype(c)>, parser::TriggerCommand::SelectCmd>) {
            return nullptr;
          } else {
            return &c->tbl_name;
          }
        },
        command.v);
    if (!target) continue;
    if (const std::shared_ptr<const Table> table = schema.get_table(target->text)) {
      MERIDRA_CHECK(refuse_schema_table_write(*table, target->text));
    }
  }
  return Unit{};
}

struct TriggerTable {
  std::shared_ptr<const Table> table;
  std::size_t table_database = 0;
  std::size_t database = 0;  // where the trigger is stored
};

// The table a new trigger is on, and the database that stores the trigger. A trigger lives in its table's
// database: one whose name has a qualifier must be on a table of that database, one without goes to the
// database of the table its ON clause finds (a temporary table's trigger is temporary). Only a TEMP trigger
// may be on a table of another database.
EngineResult<TriggerTable> find_trigger_table(const Schema& schema,
                                              const parser::ParsedStatement::CreateTrigger& stmt, std::size_t db) {
  const std::string table_name = normalize_ident(stmt.tbl_name.name.text);
  std::optional<std::string_view> table_db;
  if (stmt.tbl_name.db_name) table_db = stmt.tbl_name.db_name->text;
  const bool fixed = db == 1 || stmt.trigger_name.db_name.has_value();
  if (fixed && db != 1 && table_db) {
    const std::optional<std::string> alias = schema.database_alias(db);
    if (!alias || !equals_ignore_ascii_case(normalize_ident(*table_db), *alias)) {
      return Err{EngineError::parse("trigger " + normalize_ident(stmt.trigger_name.name.text) +
                                    " cannot reference objects in database " + normalize_ident(*table_db))};
    }
  }
  if (fixed && db != 1 && !table_db) {
    const std::optional<std::string> alias = schema.database_alias(db);
    if (!alias) return Err{EngineError::parse("no such table: " + table_name)};
    std::shared_ptr<const Table> table = schema.get_table_in_database(*alias, table_name);
    if (!table) return Err{EngineError::parse("no such table: " + table_name)};
    return TriggerTable{std::move(table), db, db};
  }
  std::shared_ptr<const Table> table = schema.get_table_in_database(table_db, table_name);
  if (!table) return Err{EngineError::parse("no such table: " + table_name)};
  const std::shared_ptr<BTreeTable> btree = table->btree_table();
  const std::size_t table_database = btree ? btree->db_index : schema.table_database(table_db, table_name).value_or(0);
  return TriggerTable{std::move(table), table_database, fixed ? db : table_database};
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_create_trigger(
    const Schema& schema, std::unique_ptr<parser::ParsedStatement::CreateTrigger> stmt,
    const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  b.reserve(30);
  std::optional<std::string_view> db_name;
  if (stmt->trigger_name.db_name) db_name = stmt->trigger_name.db_name->text;
  MERIDRA_TRY(std::size_t db, b.resolve_ddl_database_id(db_name, stmt->temporary));
  const std::string trigger_name = normalize_ident(stmt->trigger_name.name.text);
  const std::string table_name = normalize_ident(stmt->tbl_name.name.text);
  MERIDRA_TRY(const TriggerTable target, find_trigger_table(schema, *stmt, db));
  db = target.database;
  const std::optional<std::string> alias = schema.database_alias(db);
  if (alias && schema.find_trigger(*alias, trigger_name)) {
    if (stmt->if_not_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("trigger " + trigger_name + " already exists")};
  }
  MERIDRA_TRY(const std::vector<std::string> qualifiers, database_qualifiers_of(*stmt));
  MERIDRA_CHECK(refuse_other_databases(schema, db, "trigger", trigger_name, qualifiers));
  const std::shared_ptr<const Table> table = target.table;
  // A TEMP trigger on another database's table keeps that database in its stored text, so that it stays on
  // that table when the temp schema is read again, whatever tables of the same name appear later.
  if (db == 1 && target.table_database != 1) {
    if (std::optional<std::string> table_alias = schema.database_alias(target.table_database)) {
      stmt->tbl_name.db_name = parser::Name(sql_identifier(*table_alias));
    }
  }
  const parser::TriggerTime time = stmt->time.value_or(parser::TriggerTime::Before);
  if (table->kind() == Table::Kind::View && time != parser::TriggerTime::InsteadOf) {
    return Err{EngineError::parse(std::string("cannot create ") +
                                  (time == parser::TriggerTime::After ? "AFTER" : "BEFORE") +
                                  " trigger on view: " + table_name)};
  }
  if (table->kind() != Table::Kind::View && time == parser::TriggerTime::InsteadOf) {
    return Err{EngineError::parse("cannot create INSTEAD OF trigger on table: " + table_name)};
  }
  // The engine writes these rows itself, through instructions that fire no trigger.
  if (is_schema_table(*table) || is_engine_kept_table(table->name())) {
    return Err{EngineError::parse("cannot create trigger on system table: " + table_name)};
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
  const std::string on_clause_name = stmt->tbl_name.name.text;
  parser::ParsedStatement statement;
  statement.v = std::move(stmt);
  const std::string sql = statement.write_tokens();
  const Trigger trigger =
      build_trigger_object(std::move(*statement.get<parser::ParsedStatement::CreateTrigger>()), sql);
  if (std::shared_ptr<BTreeTable> btree = table->btree_table())
    MERIDRA_CHECK(validate_trigger_row_references(trigger, *btree));
  MERIDRA_CHECK(refuse_schema_table_writes(schema, trigger));
  // A trigger whose body no write of its table could translate would make every such write fail: it is
  // refused now, with the error those writes would meet. (A view's INSTEAD OF trigger never runs.)
  if (std::shared_ptr<BTreeTable> btree = table->btree_table()) {
    const ExprEnv env{.schema = &schema, .extensions = extensions};
    MERIDRA_CHECK(check_trigger_translates(b, env, trigger, std::move(btree), static_cast<std::uint32_t>(db)));
  }

  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db));
  // The row names the table as its own row does (as declared, letter case kept), as a rename stores it.
  const std::shared_ptr<BTreeTable> declared = table->btree_table();
  const std::string on_table = declared && !declared->declared_name.empty()
                                   ? declared->declared_name
                                   : declared ? declared->name : stored_object_name(on_clause_name);
  const std::size_t rowid = emit_schema_entry(b, cursor, "trigger", stored_name, on_table, std::nullopt, sql);
  emit_schema_change_tail(b, db, trigger_row_filter(stored_name), rowid);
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
  // The database whose schema holds the trigger: the one named, or the first that has one of that name.
  const auto found = schema.find_trigger(db_name, trigger_name);
  if (!found) {
    if (if_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("no such trigger: " + trigger_name)};
  }
  const std::size_t db = found->first;
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db));
  emit_delete_schema_rows(b, cursor, SchemaRowSelector{.name_column = 1, .name = trigger_name, .type = "trigger"});
  b.emit_schema_version_bump(db);
  b.emit_insn(insn::DropTrigger{.trigger_name = trigger_name, .db = db});
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

}  // namespace quorl::core
