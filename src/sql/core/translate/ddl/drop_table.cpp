#include "sql/core/translate/ddl/drop_table.hpp"

#include <limits>

#include "sql/core/translate/write/autoincrement.hpp"
#include "sql/core/translate/write/schema_row_delete.hpp"
#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/core/translate/write/system_tables.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

// Freeing a b-tree may move another tree's root page into the freed page (`former_root` then holds the
// page it came from): every schema row naming the moved page is rewritten to name `freed_root`.
void emit_root_page_rewrite(ProgramBuilder& b, const Schema& schema, std::size_t db, std::size_t former_root,
                            std::int64_t freed_root) {
  auto schema_table = schema.get_btree_table("sqlite_schema");
  auto scratch = std::make_shared<BTreeTable>();
  scratch->name = "ephemeral_scratch";
  Column rowid;
  rowid.name = "rowid";
  rowid.ty = ColumnType::Integer;
  rowid.ty_str = "INTEGER";
  scratch->columns.push_back(std::move(rowid));

  const std::size_t nulls = b.alloc_registers(2);
  b.emit_insn(insn::Null{.dest = nulls, .dest_end = nulls + 1});
  const std::size_t reader = b.alloc_cursor_id(vdbe::CursorType::btree_table(schema_table));
  const std::size_t moved = b.alloc_cursor_id(vdbe::CursorType::btree_table(scratch));
  b.emit_insn(insn::OpenEphemeral{.cursor_id = moved, .is_table = true});
  const BranchOffset skip_scan = b.allocate_label();
  b.emit_insn(insn::IfNot{.reg = former_root, .target_pc = skip_scan, .jump_if_null = true});

  b.emit_insn(insn::OpenRead{.cursor_id = reader, .root_page = kSchemaRootPage, .db = db});
  const std::size_t row = b.alloc_registers(8);
  const BranchOffset scan_end = b.allocate_label();
  const BranchOffset scan_loop = b.allocate_label();
  const BranchOffset scan_skip = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = reader, .pc_if_empty = scan_end});
  b.resolve_label_checked(scan_loop);
  b.emit_column(reader, 3, row + 5);
  b.emit_insn(insn::Ne{.lhs = row + 5, .rhs = former_root, .target_pc = scan_skip, .flags = vdbe::CmpInsFlags{},
                       .collation = std::nullopt});
  b.emit_insn(insn::RowId{.cursor_id = reader, .dest = nulls + 1});
  b.emit_insn(insn::Insert{.cursor = moved, .key_reg = nulls + 1, .record_reg = nulls, .flag = vdbe::InsertFlags{},
                           .table_name = "scratch_table"});
  b.resolve_label_here(scan_skip);
  b.emit_insn(insn::Next{.cursor_id = reader, .pc_if_next = scan_loop});
  b.resolve_label_checked(scan_end);
  b.resolve_label_checked(skip_scan);

  const std::size_t writer = b.alloc_cursor_id(vdbe::CursorType::btree_table(schema_table));
  b.emit_insn(insn::OpenWrite{.cursor_id = writer, .root_page = vdbe::RegisterOrLiteral::literal(kSchemaRootPage),
                              .name = "sqlite_schema", .db = db});
  const BranchOffset fix_end = b.allocate_label();
  const BranchOffset fix_loop = b.allocate_label();
  const BranchOffset fix_skip = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = moved, .pc_if_empty = fix_end});
  b.resolve_label_checked(fix_loop);
  b.emit_insn(insn::RowId{.cursor_id = moved, .dest = nulls + 1});
  b.emit_insn(insn::NotExists{.cursor = writer, .rowid_reg = nulls + 1, .target_pc = fix_skip});
  b.emit_column(writer, 0, row);
  b.emit_column(writer, 1, row + 1);
  b.emit_column(writer, 2, row + 2);
  b.emit_insn(insn::Integer{.value = freed_root, .dest = row + 3});
  b.emit_column(writer, 4, row + 4);
  b.emit_insn(insn::MakeRecord{.start_reg = row, .count = 5, .dest_reg = row + 7, .index_name = std::nullopt});
  b.emit_insn(insn::Delete{.cursor_id = writer});
  b.emit_insn(insn::Insert{.cursor = writer, .key_reg = nulls + 1, .record_reg = row + 7,
                           .flag = vdbe::InsertFlags{}, .table_name = "sqlite_schema"});
  b.resolve_label_here(fix_skip);
  b.emit_insn(insn::Next{.cursor_id = moved, .pc_if_next = fix_loop});
  b.resolve_label_checked(fix_end);
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_drop_table(const Schema& schema, const parser::QualifiedName& name,
                                                        bool if_exists, vdbe::ProgramBuilder b) {
  b.reserve(40);
  std::optional<std::string_view> db_name;
  if (name.db_name) db_name = name.db_name->text;
  MERIDRA_CHECK(b.resolve_ddl_database_id(db_name, false));
  const std::shared_ptr<const Table> table = schema.get_table_in_database(db_name, name.name.text);
  const std::string& written = name.name.text;
  if (!table) {
    if (if_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::parse("No such table: " + written)};
  }
  switch (table->kind()) {
    case Table::Kind::View: return Err{EngineError::parse("use DROP VIEW to delete view " + written)};
    case Table::Kind::Pseudo: return Err{EngineError::internal("Pseudo table cannot be dropped")};
    case Table::Kind::FromClauseSubquery: return Err{EngineError::internal("FromClauseSubquery cannot be dropped")};
    case Table::Kind::Virtual:
      if (table->virtual_table()->kind == VirtualTable::Kind::TableValuedFunction) {
        return Err{EngineError::parse("table " + table->virtual_table()->name + " may not be dropped")};
      }
      break;
    case Table::Kind::BTree:
      // sqlite_sequence and the like: the statistics tables may go (ANALYZE makes them again).
      if (is_schema_table(*table) || is_engine_kept_table(table->name())) {
        return Err{EngineError::parse("table " + written + " may not be dropped")};
      }
      break;
  }
  const std::shared_ptr<BTreeTable> btree = table->btree_table();
  const std::size_t db = btree ? btree->db_index : 0;
  const std::string table_name(table->name());

  // The triggers that fire for the table go with it: its own database's, and TEMP triggers on it.
  std::vector<std::pair<std::size_t, std::string>> triggers;
  if (btree) {
    for (const auto& trigger : schema.get_triggers_of(*btree)) {
      const auto temp = schema.find_trigger("temp", trigger->name);
      triggers.emplace_back(temp && temp->second == trigger ? 1 : db, trigger->name);
    }
  }
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db));
  // Every row whose tbl_name is the table: the table, its indexes and its triggers. The temp database's
  // triggers may be on another database's table of the same name: there each trigger row goes by name.
  const std::size_t deleted = emit_delete_schema_rows(
      b, cursor,
      SchemaRowSelector{.name_column = 2,
                        .name = table_name,
                        .type = db == 1 ? std::optional<std::string>("trigger") : std::nullopt,
                        .type_equal = false});
  std::optional<std::size_t> temp_cursor;
  if (db == 1) temp_cursor = cursor;
  for (const auto& [trigger_db, trigger_name] : triggers) {
    if (trigger_db != 1) continue;
    if (!temp_cursor) {
      MERIDRA_TRY(std::size_t opened, open_schema_table_for_write(b, schema, 1));
      temp_cursor = opened;
    }
    emit_delete_schema_rows(b, *temp_cursor,
                            SchemaRowSelector{.name_column = 1, .name = trigger_name, .type = "trigger"});
  }

  // An AUTOINCREMENT table's sequence row goes with it, so a later table of that name starts afresh (before
  // any tree is freed: freeing one may move sqlite_sequence's root page).
  if (btree) emit_sequence_row_delete(b, schema, *btree);

  const BranchOffset keep_trees = b.allocate_label();
  b.emit_insn(insn::IfNot{.reg = deleted, .target_pc = keep_trees, .jump_if_null = true});
  const std::size_t former_root = b.alloc_register();
  for (const auto& index : schema.get_indices_of(*table)) {
    b.emit_insn(insn::Destroy{.root = index->root_page, .former_root_reg = former_root, .is_temp = db});
  }
  if (btree) {
    if (btree->root_page > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Err{EngineError::internal("root page does not fit in i64")};
    }
    b.emit_insn(insn::Destroy{.root = btree->root_page, .former_root_reg = former_root, .is_temp = db});
    emit_root_page_rewrite(b, schema, db, former_root, static_cast<std::int64_t>(btree->root_page));
  } else {
    b.emit_insn(insn::VDestroy{.table_name = table_name, .db = 0});
  }
  b.resolve_label_checked(keep_trees);

  b.emit_schema_version_bump(db);
  if (btree) {
    for (const auto& [trigger_db, trigger_name] : triggers) {
      b.emit_insn(insn::DropTrigger{.trigger_name = trigger_name, .db = trigger_db});
    }
  } else {
    b.emit_insn(insn::DropTriggersForTable{.table_name = table_name, .db = db});
  }
  b.emit_insn(insn::DropTable{.db = db, ._p2 = 0, ._p3 = 0, .table_name = table_name});
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

}  // namespace quorl::core
