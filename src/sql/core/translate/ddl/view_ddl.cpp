/*
 * Translates CREATE VIEW and DROP VIEW into programs that change the schema table. Creation
 * settles the database first, since the name checks and the stored row depend on it, then writes
 * the statement back as text and stores that as a row. Dropping finds the view, deletes the rows
 * tied to its name and emits the instructions that remove it and its triggers from the loaded
 * schema. Both return a finished program without changes when IF NOT EXISTS or IF EXISTS makes the
 * statement a no-op.
 */
#include "sql/core/translate/ddl/view_ddl.hpp"

#include <algorithm>

#include "sql/core/schema/database_qualifier.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/ddl/name_taken.hpp"
#include "sql/core/translate/ddl/stored_text_databases.hpp"
#include "sql/core/translate/write/schema_row_delete.hpp"
#include "sql/core/translate/write/schema_rows.hpp"

namespace quorl::core {

using meridra::common::Err;
namespace insn = vdbe::insn;

namespace {

bool names_temp_database(const std::vector<std::string>& qualifiers) {
  return std::any_of(qualifiers.begin(), qualifiers.end(),
                     [](const std::string& qualifier) { return database_key(qualifier) == "temp"; });
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_create_view(const Schema& schema, parser::ParsedStatement::CreateView stmt,
                                                         vdbe::ProgramBuilder b) {
  std::optional<std::string_view> db_name;
  if (stmt.view_name.db_name) db_name = stmt.view_name.db_name->text;
  // Collected before the SELECT is moved into the stored statement below; the list is needed both
  // to choose the database and to refuse references to others.
  std::vector<std::string> qualifiers;
  if (stmt.select) {
    MERIDRA_TRY(qualifiers, database_qualifiers_of(*stmt.select));
  }
  // A view that names a TEMP object can be read by this connection alone: one whose database the
  // statement leaves open is made TEMP, as the dialect makes it.
  const bool temporary = stmt.temporary || (!db_name && names_temp_database(qualifiers));
  MERIDRA_TRY(std::size_t db, b.resolve_ddl_database_id(db_name, temporary));
  b.reserve(30);
  // The lookup is given a database even when the statement names none, so only that one is
  // searched: for a plain `CREATE VIEW v` that is not made TEMP it is "main", and a temporary v
  // does not count as existing.
  const std::optional<std::string_view> lookup_db =
      db_name ? db_name : std::optional<std::string_view>(db == 1 ? "temp" : "main");
  const std::string& written = stmt.view_name.name.text;
  // This lookup finds tables as well as views, so IF NOT EXISTS is also satisfied by a table of
  // that name. It comes before the refusals below, which a statement that creates nothing
  // therefore does not meet.
  if (schema.get_table_in_database(lookup_db, written)) {
    if (stmt.if_not_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("Table " + dequote_identifier(written) + " already exists")};
  }
  MERIDRA_CHECK(refuse_other_databases(schema, db, "view", normalize_ident(written), qualifiers));
  MERIDRA_CHECK(refuse_reserved_name(written));
  MERIDRA_CHECK(refuse_taken_name(schema, db, written));
  parser::ParsedStatement stored;
  // The two false flags keep TEMP and IF NOT EXISTS out of the text. The view name is copied while
  // the columns and SELECT are moved, because `written` refers to the name inside stmt and is used
  // again below.
  stored.v = parser::ParsedStatement::CreateView{false, false, stmt.view_name, std::move(stmt.columns),
                                                 std::move(stmt.select)};
  const std::string sql = stored.write_tokens();
  const std::string name = stored_object_name(written);
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db, written));
  // The view's name fills both the name and the table name of the row, which lets DROP VIEW find
  // this row and those of the view's triggers through the one table name column.
  const std::size_t rowid = emit_schema_entry(b, cursor, "view", name, name, std::nullopt, sql);
  emit_schema_change_tail(b, db, table_rows_filter(name), rowid);
  return b;
}

EngineResult<vdbe::ProgramBuilder> translate_drop_view(const Schema& schema, const parser::QualifiedName& name,
                                                       bool if_exists, vdbe::ProgramBuilder b) {
  b.reserve(30);
  std::optional<std::string_view> db_name;
  if (name.db_name) db_name = name.db_name->text;
  // Called only for its error; the id is not kept, as the database is taken from the view that is
  // found.
  MERIDRA_CHECK(b.resolve_ddl_database_id(db_name, false));
  const std::string& written = name.name.text;
  const std::shared_ptr<const Table> table = schema.get_table_in_database(db_name, written);
  if (!table) {
    if (if_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("no such view: " + dequote_identifier(written))};
  }
  // IF EXISTS excuses a missing name only: a name that belongs to a table is an error with or
  // without it.
  if (table->kind() != Table::Kind::View) return Err{EngineError::parse("use DROP TABLE to delete table " + written)};
  const std::string view_name(table->name());
  // The database of the view found: another database's index or trigger of the name does not move it.
  const std::size_t db = schema.table_database(db_name, written).value_or(0);
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db));
  // The view's own row and the rows of its INSTEAD OF triggers, which would otherwise outlive it.
  emit_delete_schema_rows(b, cursor, SchemaRowSelector{.name_column = 2, .name = view_name, .type = std::nullopt});
  // The rows are gone from the schema table by now; what follows bumps the schema version and
  // takes the triggers, then the view, out of the loaded schema. DropTable serves for views too.
  b.emit_schema_version_bump(db);
  b.emit_insn(insn::DropTriggersForTable{.table_name = view_name, .db = db});
  b.emit_insn(insn::DropTable{.db = db, ._p2 = 0, ._p3 = 0, .table_name = view_name});
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

}  // namespace quorl::core
