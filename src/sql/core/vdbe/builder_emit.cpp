// The emission routines several translators share: a column read with its declared default, the calls
// that write AUTOINCREMENT sequences before a FAIL, schema version bumps and reparses, PRAGMA result
// columns, the rewrite of ALTER TABLE DROP COLUMN, the deletion of a table's trigger rows, and the database
// of a DDL target.
#include <cstdlib>

#include "common/invariant.hpp"
#include "sql/core/schema/database_id.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/literal_values.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/core/vdbe/conversions.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;

namespace {

// The value a row written before its table gained the column reads: the DEFAULT when it is a constant.
std::optional<Value> default_value(const ExprRef& expr) {
  return expr ? constant_default_value(*expr) : std::nullopt;
}

}  // namespace

void ProgramBuilder::emit_column(std::size_t cursor_id, std::size_t column, std::size_t dest) {
  MERIDRA_INVARIANT(cursor_id < cursors_.size(), "cursor id allocated by this builder");
  const CursorType& type = cursors_[cursor_id].type;
  std::optional<Value> def;
  if (type.kind == CursorType::Kind::BTreeTable && type.table) {
    if (column >= type.table->columns.size()) {
      throw InvariantError("column " + std::to_string(column) + " out of range of table " + type.table->name);
    }
    def = default_value(type.table->columns[column].default_expr);
    // A row written before its table gained the column reads the DEFAULT as the column would have stored
    // it: under the column's affinity (DEFAULT '1e3' in an INT column is the integer 1000), so that the
    // value an index built over such rows holds is the value a read of the row gives.
    if (def) apply_affinity(*def, type.table->columns[column].affinity());
  } else if (type.kind == CursorType::Kind::BTreeIndex && type.index) {
    if (column >= type.index->columns.size()) {
      throw InvariantError("column " + std::to_string(column) + " out of range of index " + type.index->name);
    }
    def = default_value(type.index->columns[column].default_expr);
  }
  emit_insn(insn::Column{.cursor_id = cursor_id, .column = column, .dest = dest, .default_ = std::move(def)});
}

void ProgramBuilder::emit_table_column(std::size_t cursor_id, std::size_t table_column, std::size_t dest) {
  MERIDRA_INVARIANT(cursor_id < cursors_.size(), "cursor id allocated by this builder");
  const CursorType& type = cursors_[cursor_id].type;
  if (type.kind != CursorType::Kind::BTreeIndex || !type.index) return emit_column(cursor_id, table_column, dest);
  const auto& columns = type.index->columns;
  for (std::size_t j = 0; j < columns.size(); ++j) {
    if (columns[j].pos_in_table == table_column) return emit_column(cursor_id, j, dest);
  }
  throw InvariantError("column " + std::to_string(table_column) + " not held by the records of " + type.index->name);
}

void ProgramBuilder::emit_table_column_as_read(std::size_t cursor_id, std::size_t table_column, const Column& column,
                                               std::size_t dest) {
  emit_table_column(cursor_id, table_column, dest);
  emit_read_affinity(column, dest);
}

void ProgramBuilder::emit_read_affinity(const Column& column, std::size_t reg) {
  if (column.ty == ColumnType::Real) emit_insn(insn::RealAffinity{.register_ = reg});
}

void ProgramBuilder::emit_autoincrement_flushes() {
  for (const AutoincrementEntry& entry : autoincrement_stack) {
    emit_insn(insn::Gosub{.target_pc = entry.flush, .return_reg = entry.flush_return_reg});
  }
}

void ProgramBuilder::emit_schema_version_bump(std::size_t db) {
  // Every database's own version moves on with its schema: another process (or connection) that has the
  // file open, as main or attached, reads its schema again by it and never runs a program of the old one.
  if (db != 0) {
    emit_insn(insn::SetCookie{.db = db, .cookie = Cookie::SchemaVersion, .value = 1, .p5 = kSetCookieAdd});
    return;
  }
  emit_insn(insn::SetCookie{.db = 0,
                            .cookie = Cookie::SchemaVersion,
                            .value = static_cast<std::int32_t>(schema_version + 1),
                            .p5 = 0});
}

void ProgramBuilder::emit_schema_reparse(std::size_t db) {
  emit_schema_version_bump(db);
  emit_insn(insn::ParseSchema{.db = db, .where_clause = std::nullopt});
}

void ProgramBuilder::add_pragma_result_column(std::string name) {
  result_columns.push_back(ResultSetColumn{std::make_shared<const parser::Expr>(parser::Expr::id("")),
                                           std::move(name), false});
}

void ProgramBuilder::emit_drop_column_rewrite(const std::shared_ptr<BTreeTable>& table, std::size_t root_page,
                                              const std::string& table_name, std::size_t db,
                                              std::size_t remaining_columns, std::size_t dropped_column) {
  // A statement reading the table would go on reading its rows in the old layout, every column after the
  // dropped one shifted.
  emit_insn(insn::RequireTreeUnread{.db = db, .roots = {root_page}, .freed = false});
  if (!table->has_rowid) {
    emit_keyed_drop_column_rewrite(table, root_page, db, dropped_column);
    return;
  }
  const std::size_t cursor = alloc_cursor_id(CursorType::btree_table(table));
  emit_insn(insn::OpenWrite{
      .cursor_id = cursor, .root_page = RegisterOrLiteral::literal(root_page), .name = table_name, .db = db});
  const BranchOffset loop = allocate_label();
  const BranchOffset end = allocate_label();
  emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = end});
  resolve_label_checked(loop);
  const std::size_t rowid = alloc_register();
  emit_insn(insn::RowId{.cursor_id = cursor, .dest = rowid});
  emit_insn(insn::IsNull{.reg = rowid, .target_pc = end});
  const std::size_t first = alloc_registers(remaining_columns);
  std::size_t next = first;
  for (std::size_t old = 0; old <= remaining_columns; ++old) {
    if (old == dropped_column) continue;
    emit_column(cursor, old, next++);
  }
  const std::size_t record = alloc_register();
  emit_insn(insn::MakeRecord{.start_reg = first, .count = remaining_columns, .dest_reg = record, .index_name = {}});
  emit_insn(insn::Insert{
      .cursor = cursor, .key_reg = rowid, .record_reg = record, .flag = InsertFlags{0}, .table_name = table_name});
  emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = loop});
  resolve_label_checked(end);
  emit_schema_reparse(db);
}

void ProgramBuilder::emit_keyed_drop_column_rewrite(const std::shared_ptr<BTreeTable>& table, std::size_t root_page,
                                                    std::size_t db, std::size_t dropped_column) {
  // The records hold the key columns first, then the others in table order: without the dropped field
  // they are the records of the table as it is after the drop, under the same keys in the same order.
  const std::shared_ptr<Index> key = Index::without_rowid_primary_key(*table);
  std::optional<std::size_t> dropped_field;
  for (std::size_t j = 0; j < key->columns.size(); ++j) {
    if (key->columns[j].pos_in_table == dropped_column) dropped_field = j;
  }
  MERIDRA_INVARIANT(dropped_field && *dropped_field >= table->primary_key_columns.size(),
                    "a dropped column of a WITHOUT ROWID table is no key column");
  const std::size_t fields = key->columns.size() - 1;
  const std::size_t cursor = alloc_cursor_id(CursorType::btree_index(key));
  emit_insn(insn::OpenWrite{
      .cursor_id = cursor, .root_page = RegisterOrLiteral::literal(root_page), .name = key->name, .db = db});
  const BranchOffset loop = allocate_label();
  const BranchOffset end = allocate_label();
  emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = end});
  resolve_label_checked(loop);
  const std::size_t first = alloc_registers(fields);
  std::size_t next = first;
  for (std::size_t j = 0; j <= fields; ++j) {
    if (j != *dropped_field) emit_column(cursor, j, next++);
  }
  const std::size_t record = alloc_register();
  emit_insn(insn::MakeRecord{.start_reg = first, .count = fields, .dest_reg = record, .index_name = key->name});
  // The entry is replaced where it stands: its key, and so its place in the walk, does not change.
  emit_insn(insn::Delete{.cursor_id = cursor});
  emit_insn(insn::IdxInsert{.cursor_id = cursor, .record_reg = record, .unpacked_start = first,
                            .unpacked_count = static_cast<std::uint16_t>(fields), .flags = IdxInsertFlags{}});
  emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = loop});
  resolve_label_checked(end);
  emit_schema_reparse(db);
}

void ProgramBuilder::emit_delete_trigger_schema_rows(std::size_t cursor_id, const std::string& name,
                                                     std::size_t column) {
  const std::size_t row_value = alloc_register();
  const std::size_t name_reg = alloc_register();
  const std::size_t type_reg = alloc_register();
  emit_insn(insn::String8{.value = name, .dest = name_reg});
  mark_last_insn_constant();
  emit_insn(insn::String8{.value = "trigger", .dest = type_reg});
  mark_last_insn_constant();
  const BranchOffset end = allocate_label();
  const BranchOffset loop = allocate_label();
  emit_insn(insn::Rewind{.cursor_id = cursor_id, .pc_if_empty = end});
  resolve_label_checked(loop);
  const BranchOffset skip = allocate_label();
  emit_column(cursor_id, 0, row_value);
  emit_insn(insn::Ne{
      .lhs = row_value, .rhs = type_reg, .target_pc = skip, .flags = CmpInsFlags{}, .collation = collation()});
  emit_column(cursor_id, column + 1, row_value);
  emit_insn(insn::Ne{
      .lhs = row_value, .rhs = name_reg, .target_pc = skip, .flags = CmpInsFlags{}, .collation = collation()});
  emit_insn(insn::Delete{.cursor_id = cursor_id});
  resolve_label_here(skip);
  emit_insn(insn::Next{.cursor_id = cursor_id, .pc_if_next = loop});
  resolve_label_checked(end);
}

EngineResult<std::size_t> ProgramBuilder::resolve_ddl_database_id(std::optional<std::string_view> database_name,
                                                                   bool temporary) {
  if (database_name) {
    // The connection knows main, temp (before the temporary database exists, too) and its attachments;
    // a connection that answers for none of them still knows main.
    DatabaseIndexLookup lookup;
    if (connection) {
      lookup = [conn = connection.get()](std::string_view n) -> std::optional<std::size_t> {
        if (auto index = conn->find_database(n)) return index;
        if (equals_ignore_ascii_case(normalize_ident(n), "main")) return std::size_t{0};
        return std::nullopt;
      };
    }
    MERIDRA_TRY(std::size_t index, resolve_database_id(lookup ? &lookup : nullptr, database_name));
    if (temporary && index != 1) {
      return Err{EngineError::parse("temporary table name must be unqualified")};
    }
    if (!temporary && index != 1) return index;
  } else if (!temporary) {
    return std::size_t{0};
  }
  if (!connection) return Err{EngineError::parse("temporary objects require a database connection")};
  MERIDRA_CHECK(connection->ensure_temp_database());
  return std::size_t{1};
}

}  // namespace quorl::core::vdbe
