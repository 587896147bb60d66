/*
 * Translates CREATE VIRTUAL TABLE into a program that calls the module and then records the table
 * in main's schema. The module, the database and the name are checked during translation. The
 * program loads the module name, table name and packed arguments into registers for VCreate,
 * writes the schema row and finishes with the shared schema-change tail. The arguments are used
 * twice, as a record for the module and as joined text for the stored statement.
 */
#include "sql/core/translate/ddl/create_virtual_table.hpp"

#include "sql/core/translate/ddl/name_taken.hpp"
#include "sql/core/translate/write/schema_rows.hpp"

namespace quorl::core {

using meridra::common::Err;
namespace insn = vdbe::insn;

EngineResult<vdbe::ProgramBuilder> translate_create_virtual_table(
    const Schema& schema, const parser::ParsedStatement::CreateVirtualTable& stmt, const ExtensionLookup* extensions,
    vdbe::ProgramBuilder b) {
  const std::string& module = stmt.module_name.text;
  // Without an extension lookup no module can be found, which gives the same error as an unknown
  // name. The module is checked before the table, so IF NOT EXISTS does not excuse a missing one.
  std::optional<VirtualTable::Kind> kind = extensions ? extensions->module_kind(module) : std::nullopt;
  if (!kind) return Err{EngineError::parse("no such module: " + module)};
  if (*kind == VirtualTable::Kind::TableValuedFunction) {
    return Err{EngineError::parse("module " + module + " is not a virtual table")};
  }
  // A virtual table's module keeps it for the connection's main database alone: one written for TEMP or
  // an attached file is refused, not stored in main under another name than the one written.
  std::optional<std::string_view> db_name;
  if (stmt.tbl_name.db_name) db_name = stmt.tbl_name.db_name->text;
  MERIDRA_TRY(std::size_t db, b.resolve_ddl_database_id(db_name, false));
  if (db != 0) {
    return Err{EngineError::parse("cannot make virtual table " + object_name_text(stmt.tbl_name) +
                                  ": a virtual table is made in the main database alone")};
  }
  const std::string& written = stmt.tbl_name.name.text;
  // The name is looked for in main alone: a TEMP or attached table of that name is another table.
  if (schema.get_table_in_database("main", written)) {
    if (stmt.if_not_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("Table " + object_name_text(stmt.tbl_name) + " already exists")};
  }
  MERIDRA_CHECK(refuse_reserved_name(written));
  MERIDRA_CHECK(refuse_taken_name(schema, 0, written));
  b.reserve(40);
  const std::string name = stored_object_name(written);
  const std::size_t module_reg = b.alloc_register();
  b.emit_insn(insn::String8{.value = module, .dest = module_reg});
  const std::size_t table_reg = b.alloc_register();
  b.emit_insn(insn::String8{.value = name, .dest = table_reg});
  // Stays empty when the statement has no arguments, whether the list is absent or has no items,
  // and VCreate then gets no argument record.
  std::optional<std::size_t> args_reg;
  std::string joined;
  if (stmt.args && !stmt.args->empty()) {
    // MakeRecord packs a run of consecutive registers, so the arguments are allocated as one
    // block: a and b go to first and first + 1, while joined becomes "a, b".
    const std::size_t first = b.alloc_registers(stmt.args->size());
    for (std::size_t i = 0; i < stmt.args->size(); ++i) {
      b.emit_insn(insn::String8{.value = (*stmt.args)[i], .dest = first + i});
      if (i > 0) joined += ", ";
      joined += (*stmt.args)[i];
    }
    args_reg = b.alloc_register();
    b.emit_insn(insn::MakeRecord{.start_reg = first, .count = stmt.args->size(), .dest_reg = *args_reg,
                                 .index_name = std::nullopt});
  }
  // Emitted ahead of the schema row, so the row is written only after the module has been called.
  b.emit_insn(insn::VCreate{.module_name = module_reg, .table_name = table_reg, .args_reg = args_reg});
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, 0, written));
  // The text is put together again without the database prefix, and the parentheses are left out
  // when there are no arguments.
  std::string sql = "CREATE VIRTUAL TABLE ";
  if (stmt.if_not_exists) sql += "IF NOT EXISTS ";
  sql += written + " USING " + module;
  if (!joined.empty()) sql += "(" + joined + ")";
  // No root page is given, since this program creates no b-tree for the table.
  const std::size_t rowid = emit_schema_entry(b, cursor, "table", name, name, std::nullopt, sql);
  emit_schema_change_tail(b, 0, table_rows_filter(name), rowid);
  return b;
}

}  // namespace quorl::core
