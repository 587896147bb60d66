#include "sql/core/translate/ddl/create_table.hpp"

#include "sql/core/schema/automatic_index.hpp"
#include "sql/core/schema/create_table_entry.hpp"
#include "sql/core/translate/ddl/create_table_as.hpp"
#include "sql/core/translate/ddl/schema_rows.hpp"
#include "sql/core/translate/ddl/table_constraints.hpp"
#include "sql/parser/ast/sql_text.hpp"

namespace quorl::core {

using meridra::common::Err;
namespace insn = vdbe::insn;

EngineResult<std::size_t> automatic_index_count(std::string_view sql) {
  MERIDRA_TRY(BTreeTable table, parse_create_table_entry(sql, 0));
  for (const Column& column : table.columns) {
    if (column.is_generated) MERIDRA_CHECK(refuse_generated_column(table.name, column));
  }
  if (!table.has_rowid) return std::size_t{0};
  return automatic_index_keys(table).size();
}

EngineStatus refuse_generated_column(std::string_view table_name, const Column& column) {
  return Err{EngineError::parse("cannot create generated column " + column.name.value_or("") + " of table " +
                                std::string(table_name) + ": generated columns are not supported")};
}

EngineResult<vdbe::ProgramBuilder> translate_create_table(const Schema& schema, parser::ParsedStatement::CreateTable stmt,
                                                          const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  std::optional<std::string_view> db_name;
  if (stmt.tbl_name.db_name) db_name = stmt.tbl_name.db_name->text;
  MERIDRA_TRY(std::size_t db, b.resolve_ddl_database_id(db_name, stmt.temporary));
  const bool as_select = std::holds_alternative<parser::TableBody::AsSelect>(stmt.body->v);
  b.reserve(as_select ? 40 : 30);

  const std::optional<std::string_view> lookup_db =
      db_name ? db_name : (db == 1 ? std::optional<std::string_view>("temp") : std::nullopt);
  if (schema.get_table_in_database(lookup_db, stmt.tbl_name.name.text)) {
    if (stmt.if_not_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("Table " + stmt.tbl_name.display() + " already exists")};
  }
  const std::string& written = stmt.tbl_name.name.text;
  const std::string name = stored_object_name(written);
  if (as_select) {
    auto& select = std::get<parser::TableBody::AsSelect>(stmt.body->v).select;
    return translate_create_table_as_select(schema, db, written, std::move(*select), extensions, std::move(b));
  }

  const auto& body = std::get<parser::TableBody::ColumnsAndConstraints>(stmt.body->v);
  const std::string sql = "CREATE TABLE " + written + " " + parser::write_table_body(*stmt.body);
  MERIDRA_CHECK(check_key_constraints(body, written));
  if (body.options.has(parser::TableOptions::WITHOUT_ROWID)) MERIDRA_CHECK(check_table_options(*stmt.body, written));
  MERIDRA_TRY(std::size_t automatic, automatic_index_count(sql));

  const std::size_t root = b.alloc_register();
  const bool without_rowid = body.options.has(parser::TableOptions::WITHOUT_ROWID);
  b.emit_insn(insn::CreateBtree{.db = db, .root = root, .flags = vdbe::CreateBTreeFlags{std::uint8_t(without_rowid ? 2 : 1)}});
  const std::size_t index_roots = b.alloc_registers(automatic);
  for (std::size_t i = 0; i < automatic; ++i) {
    b.emit_insn(insn::CreateBtree{.db = db, .root = index_roots + i, .flags = vdbe::CreateBTreeFlags{2}});
  }
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db, written));
  emit_schema_entry(b, cursor, "table", name, name, root, sql);
  for (std::size_t i = 0; i < automatic; ++i) {
    emit_schema_entry(b, cursor, "index", "sqlite_autoindex_" + name + "_" + std::to_string(i + 1), name,
                      index_roots + i, std::nullopt);
  }
  emit_schema_change_tail(b, db, table_rows_filter(name));
  return b;
}

}  // namespace quorl::core
