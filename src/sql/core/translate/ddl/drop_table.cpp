#include "sql/core/translate/ddl/drop_table.hpp"

#include <limits>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/ddl/statistics_upkeep.hpp"
#include "sql/core/translate/write/autoincrement.hpp"
#include "sql/core/translate/write/btree_destroy.hpp"
#include "sql/core/translate/write/schema_row_delete.hpp"
#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/core/translate/write/system_tables.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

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
    return Err{EngineError::parse("No such table: " + dequote_identifier(written))};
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
  // Every tree the drop frees, checked before its first write: a drop refused part way would leave the
  // table's rows gone with its trees still in use, or the trees freed with the table still in the schema.
  std::vector<std::uint64_t> roots;
  if (btree) {
    if (btree->root_page > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Err{EngineError::internal("root page does not fit in i64")};
    }
    roots.push_back(btree->root_page);
    for (const auto& index : schema.get_indices_of(*table)) roots.push_back(index->root_page);
    emit_require_trees_freeable(b, db, roots);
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
  // Its statistics and its indexes' go with it too, or a later table of the name would be planned by them.
  if (btree && table_name != "sqlite_stat1") emit_stat1_rows_delete(b, schema, db, Stat1Column::Table, table_name);

  const BranchOffset keep_trees = b.allocate_label();
  b.emit_insn(insn::IfNot{.reg = deleted, .target_pc = keep_trees, .jump_if_null = true});
  if (btree) {
    emit_destroy_btrees(b, schema, db, std::move(roots));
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
