/*
 * Supplies the steps of a program that changes the schema: open sqlite_schema for writing, append
 * rows, then finish with the tail. The rowid register returned for the first appended row is
 * handed to the tail as the floor for the reparse. The filter functions produce the condition that
 * picks the rows to read back, and they expect names as stored_object_name gives them. The tail
 * has to come last, since it reads the rows written before it and closes the program.
 */
#include "sql/core/translate/write/schema_rows.hpp"

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

using meridra::common::Err;
namespace insn = vdbe::insn;

std::string escape_single_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The quote is pushed once as itself and once more as its escape: it's becomes it''s.
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

std::string stored_object_name(std::string_view written) {
  std::string inner = dequote_identifier(written);
  // Two conditions keep the written form: quotes were removed, and the inner text would lose
  // quotes again. "a" is stored as a, but """a""" has the inner text "a", which a later lookup
  // would reduce to a, a different name.
  if (inner.size() != written.size() && strip_identifier_quotes(inner).size() != inner.size()) {
    return std::string(written);
  }
  return inner;
}

EngineResult<std::size_t> open_schema_table_for_write(ProgramBuilder& b, const Schema& schema, std::size_t db,
                                                      std::string_view cursor_name) {
  // The table's definition supplies the cursor's type; the root page is the fixed one, whichever
  // database db selects.
  std::shared_ptr<BTreeTable> table = schema.get_btree_table("sqlite_schema");
  if (!table) return Err{EngineError::internal("sqlite_schema table not found")};
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(std::move(table)));
  b.emit_insn(insn::OpenWrite{.cursor_id = cursor,
                              .root_page = vdbe::RegisterOrLiteral::literal(kSchemaRootPage),
                              .name = std::string(cursor_name),
                              .db = db});
  return cursor;
}

std::size_t emit_schema_entry(ProgramBuilder& b, std::size_t cursor, std::string_view type, std::string_view name,
                              std::string_view tbl_name, std::optional<std::size_t> root_page_reg,
                              const std::optional<std::string>& sql) {
  const std::size_t rowid = b.alloc_register();
  b.emit_insn(insn::NewRowid{.cursor = cursor, .rowid_reg = rowid, .prev_largest_reg = 0});
  // The five registers follow the column order of sqlite_schema, because MakeRecord packs them as
  // they stand.
  const std::size_t first = b.alloc_registers(5);
  b.emit_insn(insn::String8{.value = std::string(type), .dest = first});
  b.emit_insn(insn::String8{.value = std::string(name), .dest = first + 1});
  b.emit_insn(insn::String8{.value = std::string(tbl_name), .dest = first + 2});
  // The root page of a new b-tree is known only when the program runs, so it arrives in a
  // register. An object without a b-tree, such as a view, stores 0.
  if (root_page_reg) {
    b.emit_insn(insn::Copy{.src_reg = *root_page_reg, .dst_reg = first + 3, .amount = 0});
  } else {
    b.emit_insn(insn::Integer{.value = 0, .dest = first + 3});
  }
  if (sql) {
    b.emit_insn(insn::String8{.value = *sql, .dest = first + 4});
  } else {
    b.emit_insn(insn::Null{.dest = first + 4, .dest_end = std::nullopt});
  }
  const std::size_t record = b.alloc_register();
  b.emit_insn(insn::MakeRecord{.start_reg = first, .count = 5, .dest_reg = record, .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = cursor,
                           .key_reg = rowid,
                           .record_reg = record,
                           .flag = vdbe::InsertFlags{},
                           .table_name = std::string(tbl_name)});
  return rowid;
}

std::string table_rows_filter(std::string_view stored_name) {
  // Matching on tbl_name brings in the table's index rows along with its own. For the name o'k the
  // filter reads tbl_name = 'o''k' AND type != 'trigger'.
  return "tbl_name = '" + escape_single_quotes(stored_name) + "' AND type != 'trigger'";
}

std::string index_row_filter(std::string_view stored_name) {
  // The type test is needed because a trigger may bear the same name as an index.
  return "name = '" + escape_single_quotes(stored_name) + "' AND type = 'index'";
}

std::string trigger_row_filter(std::string_view stored_name) {
  return "type = 'trigger' AND name = '" + escape_single_quotes(stored_name) + "'";
}

void emit_schema_change_tail(ProgramBuilder& b, std::size_t db, std::string filter, std::size_t rowid_floor,
                             bool statement_savepoint) {
  b.emit_schema_version_bump(db);
  // The reparse follows the row inserts, so it sees them, and the floor keeps it from rows that
  // stood in the table before this program.
  b.emit_insn(insn::ParseSchema{.db = db, .where_clause = std::move(filter), .rowid_floor = rowid_floor});
  // Released after ParseSchema, so the savepoint is still open while the new rows are parsed. It
  // must be requested only by a program that opened "_stmt" itself.
  if (statement_savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Release, .name = "_stmt"});
  b.epilogue(vdbe::TransactionMode::Write);
}

}  // namespace quorl::core
