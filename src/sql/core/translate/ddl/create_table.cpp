/*
 * Translates CREATE TABLE into a program, or hands the statement over when its body is a SELECT.
 * Name checks come first, then the statement text is rebuilt and read back as a definition, and
 * that definition decides how many automatic indexes there are and whether sqlite_sequence must be
 * made too. The program creates the trees, writes a schema row for each, and ends with the shared
 * schema-change tail. The registers that receive the root pages link the two halves: CreateBtree
 * fills them when the program runs and the schema rows read them afterwards.
 */
#include "sql/core/translate/ddl/create_table.hpp"

#include "sql/core/schema/automatic_index.hpp"
#include "sql/core/schema/create_table_entry.hpp"
#include "sql/core/translate/ddl/create_table_as.hpp"
#include "sql/core/translate/ddl/name_taken.hpp"
#include "sql/core/translate/ddl/table_constraints.hpp"
#include "sql/core/translate/write/autoincrement.hpp"
#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/sql_text.hpp"

namespace quorl::core {

using meridra::common::Err;
namespace insn = vdbe::insn;

// Works from the text alone, so the caller must pass exactly what it will store. The first
// generated column ends the loop with its refusal, and one rowid alias among the columns is enough
// for AUTOINCREMENT.
EngineResult<BTreeTable> read_new_table_definition(std::string_view sql) {
  MERIDRA_TRY(BTreeTable table, parse_create_table_entry(sql, 0));
  bool rowid_alias = false;
  for (const Column& column : table.columns) {
    if (column.is_generated) MERIDRA_CHECK(refuse_generated_column(table.name, column));
    rowid_alias = rowid_alias || column.is_rowid_alias;
  }
  // Tested before the key, so that a WITHOUT ROWID table gets the message about its kind whatever
  // its key looks like.
  if (table.has_autoincrement && !table.has_rowid) {
    return Err{EngineError::parse("AUTOINCREMENT not allowed on WITHOUT ROWID tables")};
  }
  if (table.has_autoincrement && !rowid_alias) {
    return Err{EngineError::parse("AUTOINCREMENT is only allowed on an INTEGER PRIMARY KEY")};
  }
  return table;
}

// translate_create_table takes its registers, trees and schema rows from this one count, which
// keeps the three in step.
std::size_t automatic_index_count(const BTreeTable& table) {
  return table.has_rowid ? automatic_index_keys(table).size() : 0;
}

EngineStatus refuse_generated_column(std::string_view table_name, const Column& column) {
  return Err{EngineError::parse("cannot create generated column " + column.name.value_or("") + " of table " +
                                std::string(table_name) + ": generated columns are not supported")};
}

EngineResult<vdbe::ProgramBuilder> translate_create_table(const Schema& schema,
                                                          parser::ParsedStatement::CreateTable stmt,
                                                          const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  std::optional<std::string_view> db_name;
  if (stmt.tbl_name.db_name) db_name = stmt.tbl_name.db_name->text;
  MERIDRA_TRY(std::size_t db, b.resolve_ddl_database_id(db_name, stmt.temporary));
  const bool as_select = std::holds_alternative<parser::TableBody::AsSelect>(stmt.body->v);
  b.reserve(as_select ? 40 : 30);

  const std::string& written = stmt.tbl_name.name.text;
  const std::string name = stored_object_name(written);
  // Names beginning sqlite_ belong to the tables the engine keeps itself (sqlite_sequence, sqlite_stat1).
  MERIDRA_CHECK(refuse_reserved_name(written));
  // An unqualified name is looked up only in the database it will be created in: with db 1 that is
  // temp, so a table t in main does not stop a TEMP table t.
  const std::optional<std::string_view> lookup_db =
      db_name ? db_name : std::optional<std::string_view>(db == 1 ? "temp" : "main");
  if (schema.get_table_in_database(lookup_db, stmt.tbl_name.name.text)) {
    // An existing table is a success here: the program gets its epilogue and nothing is created.
    // This comes before refuse_taken_name, but a reserved name has already been refused, even
    // under IF NOT EXISTS.
    if (stmt.if_not_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("Table " + object_name_text(stmt.tbl_name) + " already exists")};
  }
  MERIDRA_CHECK(refuse_taken_name(schema, db, written));
  if (as_select) {
    auto& select = std::get<parser::TableBody::AsSelect>(stmt.body->v).select;
    return translate_create_table_as_select(schema, db, written, std::move(*select), extensions, std::move(b));
  }

  const auto& body = std::get<parser::TableBody::ColumnsAndConstraints>(stmt.body->v);
  // Rebuilt from the name and body alone, so a database prefix, TEMP or IF NOT EXISTS does not
  // reach the stored text.
  const std::string sql = "CREATE TABLE " + written + " " + parser::write_table_body(*stmt.body);
  MERIDRA_CHECK(check_key_constraints(body, written));
  if (body.options.has(parser::TableOptions::WITHOUT_ROWID)) MERIDRA_CHECK(check_table_options(*stmt.body, written));
  MERIDRA_TRY(const BTreeTable definition, read_new_table_definition(sql));
  const std::size_t automatic = automatic_index_count(definition);
  // The first AUTOINCREMENT table of a database brings its sqlite_sequence table.
  const bool new_sequence_table = definition.has_autoincrement && !sequence_table(schema, db);

  const std::size_t root = b.alloc_register();
  const bool without_rowid = body.options.has(parser::TableOptions::WITHOUT_ROWID);
  // Flag 1 makes a tree keyed by rowid, flag 2 one keyed by its records, which is what a WITHOUT
  // ROWID table and the indexes below use.
  b.emit_insn(
      insn::CreateBtree{.db = db, .root = root, .flags = vdbe::CreateBTreeFlags{std::uint8_t(without_rowid ? 2 : 1)}});
  // One consecutive block, so that index i finds its root page in register index_roots + i both
  // here and when its schema row is written.
  const std::size_t index_roots = b.alloc_registers(automatic);
  for (std::size_t i = 0; i < automatic; ++i) {
    b.emit_insn(insn::CreateBtree{.db = db, .root = index_roots + i, .flags = vdbe::CreateBTreeFlags{2}});
  }
  const std::size_t sequence_root = b.alloc_register();
  if (new_sequence_table) {
    b.emit_insn(insn::CreateBtree{.db = db, .root = sequence_root, .flags = vdbe::CreateBTreeFlags{1}});
  }
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db, written));
  const std::size_t rowid = emit_schema_entry(b, cursor, "table", name, name, root, sql);
  // Numbered from 1 in key order: a table t with two automatic indexes gets sqlite_autoindex_t_1
  // from index_roots and sqlite_autoindex_t_2 from index_roots + 1. These rows carry no SQL text.
  for (std::size_t i = 0; i < automatic; ++i) {
    emit_schema_entry(b, cursor, "index", "sqlite_autoindex_" + name + "_" + std::to_string(i + 1), name,
                      index_roots + i, std::nullopt);
  }
  if (new_sequence_table) {
    emit_schema_entry(b, cursor, "table", "sqlite_sequence", "sqlite_sequence", sequence_root,
                      std::string(kSequenceTableSql));
    // sqlite_sequence is loaded by its own ParseSchema, because the filter in the tail below names
    // only the new table. The floor is the rowid of the new table's row, the first one written
    // here.
    b.emit_insn(
        insn::ParseSchema{.db = db, .where_clause = table_rows_filter("sqlite_sequence"), .rowid_floor = rowid});
  }
  emit_schema_change_tail(b, db, table_rows_filter(name), rowid);
  return b;
}

}  // namespace quorl::core
