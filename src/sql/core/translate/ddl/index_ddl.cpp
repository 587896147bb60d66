#include "sql/core/translate/ddl/index_ddl.hpp"

#include "common/unicode.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/key_term.hpp"
#include "sql/core/translate/ddl/index_fill.hpp"
#include "sql/core/translate/ddl/name_taken.hpp"
#include "sql/core/translate/ddl/statistics_upkeep.hpp"
#include "sql/core/translate/write/btree_destroy.hpp"
#include "sql/core/translate/write/identifier_text.hpp"
#include "sql/core/translate/write/schema_row_delete.hpp"
#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/core/translate/write/system_tables.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

std::optional<std::string> indexed_column_name(const parser::Expr& e) {
  if (auto* id = std::get_if<parser::Expr::Id>(&e.v)) return id->id.text;
  if (auto* name = std::get_if<parser::Expr::Name>(&e.v)) return name->name.text;
  return std::nullopt;
}

// The stored text names the index, its table and its columns as the statement writes them (unquoted
// and quoted again where a name needs it). `declared`: the collation each column's term gives it, none
// where the column's own applies.
std::string index_text(const parser::ParsedStatement::CreateIndex& stmt, const Index& index,
                       const std::vector<std::string>& column_names,
                       const std::vector<std::optional<Collation>>& declared) {
  std::string sql = "CREATE ";
  if (stmt.unique) sql += "UNIQUE ";
  sql += "INDEX ";
  if (stmt.if_not_exists) sql += "IF NOT EXISTS ";
  sql += sql_identifier(index.declared_name) + " ON " + sql_identifier(dequote_identifier(stmt.tbl_name.text));
  sql += " (";
  for (std::size_t i = 0; i < index.columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += sql_identifier(column_names[i]);
    if (declared[i]) sql += " COLLATE " + meridra::common::to_upper_utf8(collation_name(*declared[i]));
    if (index.columns[i].order == SortOrder::Desc) sql += " DESC";
  }
  return sql + ")";
}

// The table an index is created on: in the qualifier's database when there is one; a b-tree table
// with rowids.
EngineResult<std::shared_ptr<BTreeTable>> find_indexed_table(const Schema& schema,
                                                              std::optional<std::string_view> qualifier,
                                                              std::optional<std::size_t> qualified_db,
                                                              const std::string& written) {
  std::shared_ptr<const Table> found = schema.get_table_in_database(qualifier, written);
  if (found && qualified_db && found->btree_table() && found->btree_table()->db_index != *qualified_db) found = nullptr;
  const std::string tbl = dequote_identifier(written);
  if (!found) {
    const std::string shown = qualifier ? dequote_identifier(*qualifier) + "." + tbl : tbl;
    return Err{EngineError::parse("table '" + shown + "' does not exist.")};
  }
  std::shared_ptr<BTreeTable> table = found->btree_table();
  if (!table) return Err{EngineError::parse("table '" + tbl + "' is not a b-tree table.")};
  // The engine writes these rows itself and would leave such an index stale.
  if (is_schema_table(*found) || is_engine_kept_table(table->name)) {
    return Err{EngineError::parse("table " + tbl + " may not be indexed")};
  }
  if (!table->has_rowid) {
    return Err{EngineError::parse("indexes on WITHOUT ROWID table '" + table->name + "' are not supported.")};
  }
  return table;
}

// The index a CREATE INDEX describes, and the collation each column's term gives it (none where the
// column's own applies), which the stored text repeats.
struct NewIndex {
  std::shared_ptr<Index> index;
  std::vector<std::string> column_names;  // as written, unquoted
  std::vector<std::optional<Collation>> declared;
};

EngineResult<NewIndex> index_from_statement(const parser::ParsedStatement::CreateIndex& stmt, const std::string& idx,
                                            const BTreeTable& table) {
  NewIndex created;
  auto& index = created.index;
  index = std::make_shared<Index>();
  index->name = idx;
  index->declared_name = dequote_identifier(stmt.idx_name.name.text);
  index->table_name = table.name;
  index->unique = stmt.unique;
  index->has_rowid = table.has_rowid;
  for (const parser::SortedColumn& term : stmt.columns) {
    MERIDRA_TRY(KeyTerm key, split_key_term(term.expr));
    std::optional<std::string> written = indexed_column_name(*key.column);
    if (!written) return Err{EngineError::parse("cannot use expressions in CREATE INDEX")};
    const std::string column_name = normalize_ident(*written);
    auto column = table.get_column(column_name);
    if (!column) {
      return Err{EngineError::parse("column '" + dequote_identifier(*written) + "' does not exist in table '" +
                                    dequote_identifier(stmt.tbl_name.text) + "'")};
    }
    created.column_names.push_back(dequote_identifier(*written));
    if (!column->second->name) return Err{EngineError::internal("column name is None")};
    const SortOrder order = term.order == parser::SortDirection::Desc ? SortOrder::Desc : SortOrder::Asc;
    index->columns.push_back(index_column_for(table, column->first, *column->second->name, order));
    if (key.collation) index->columns.back().collation = key.collation;
    created.declared.push_back(key.collation);
  }
  return created;
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_create_index(const Schema& schema,
                                                          const parser::ParsedStatement::CreateIndex& stmt,
                                                          vdbe::ProgramBuilder b) {
  const std::string idx = normalize_ident(stmt.idx_name.name.text);
  b.reserve(40);
  // A database qualifier on the index name names the database of both the index and its table.
  std::optional<std::size_t> qualified_db;
  std::optional<std::string_view> qualifier;
  if (stmt.idx_name.db_name) {
    qualifier = stmt.idx_name.db_name->text;
    MERIDRA_TRY(std::size_t resolved, b.resolve_ddl_database_id(qualifier, false));
    qualified_db = resolved;
  }
  MERIDRA_TRY(std::shared_ptr<BTreeTable> table,
              find_indexed_table(schema, qualifier, qualified_db, stmt.tbl_name.text));
  // An index lives in its table's database, whose names alone it must not take: another database's index
  // of the name is no conflict.
  if (find_index_by_name(schema, stmt.idx_name.name.text, table->db_index)) {
    if (stmt.if_not_exists) {
      b.epilogue(vdbe::TransactionMode::None);
      return b;
    }
    return Err{EngineError::parse("index with name '" + dequote_identifier(stmt.idx_name.name.text) +
                                  "' already exists.")};
  }
  MERIDRA_CHECK(refuse_reserved_name(stmt.idx_name.name.text));
  MERIDRA_CHECK(refuse_taken_name(schema, table->db_index, stmt.idx_name.name.text));
  if (stmt.where_clause) return Err{EngineError::parse("partial indexes are not supported.")};
  MERIDRA_TRY(NewIndex created, index_from_statement(stmt, idx, *table));
  const std::shared_ptr<Index>& index = created.index;
  const std::size_t db = table->db_index;

  const std::shared_ptr<BTreeTable> schema_table = schema.get_btree_table("sqlite_schema");
  if (!schema_table) return Err{EngineError::internal("sqlite_schema table not found")};
  // A duplicate key found part way takes the new index and its schema row with it.
  const bool statement_savepoint = stmt.unique && b.begin_statement_savepoint();

  const std::size_t schema_cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(schema_table));
  const IndexFillCursors fill = alloc_index_fill_cursors(b, table, index);

  const std::size_t root = b.alloc_register();
  b.emit_insn(insn::CreateBtree{.db = db, .root = root, .flags = vdbe::CreateBTreeFlags{2}});
  b.emit_insn(insn::OpenWrite{.cursor_id = schema_cursor,
                              .root_page = vdbe::RegisterOrLiteral::literal(kSchemaRootPage),
                              .name = "sqlite_schema",
                              .db = db});
  // The schema row keeps the names as declared; DROP INDEX and the name checks compare them as the
  // schema does, letter case folded.
  const std::string stored = stored_object_name(stmt.idx_name.name.text);
  const std::string& table_name = table->declared_name.empty() ? table->name : table->declared_name;
  const std::size_t rowid = emit_schema_entry(b, schema_cursor, "index", stored, table_name, root,
                                              index_text(stmt, *index, created.column_names, created.declared));
  emit_index_fill(b, *table, *index, fill, root, db, stmt.unique && b.nesting_depth == 0);

  b.emit_schema_version_bump(db);
  b.emit_insn(insn::ParseSchema{.db = db, .where_clause = index_row_filter(stored), .rowid_floor = rowid});
  b.emit_insn(insn::Close{.cursor_id = schema_cursor});
  if (statement_savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Release, .name = "_stmt"});
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

EngineResult<vdbe::ProgramBuilder> translate_drop_index(const Schema& schema, const parser::QualifiedName& name,
                                                        bool if_exists, vdbe::ProgramBuilder b) {
  b.reserve(40);
  std::optional<std::size_t> qualified_db;
  if (name.db_name) {
    MERIDRA_TRY(std::size_t db, b.resolve_ddl_database_id(name.db_name->text, false));
    qualified_db = db;
  }
  const std::string idx = normalize_ident(name.name.text);
  const std::optional<FoundIndex> found = find_index_by_name(schema, name.name.text, qualified_db);
  if (!found) {
    if (if_exists) {
      b.epilogue(vdbe::TransactionMode::Write);
      return b;
    }
    return Err{EngineError::invalid_argument("No such index: " + dequote_identifier(name.name.text))};
  }
  if (idx.starts_with("sqlite_autoindex_")) {
    return Err{EngineError::parse("index associated with UNIQUE or PRIMARY KEY constraint cannot be dropped")};
  }
  // The index's own database: its table's plain name may find another database's table of that name.
  const std::shared_ptr<Index>& index = found->index;
  const std::size_t db = found->db;
  // Checked before the first write, so that a refused drop changes nothing.
  emit_require_trees_freeable(b, db, {index->root_page});
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, db));
  const std::size_t deleted = emit_delete_schema_rows(
      b, cursor, SchemaRowSelector{.name_column = 1, .name = idx, .type = "index", .type_equal = true});
  emit_stat1_rows_delete(b, schema, db, Stat1Column::Index, idx);
  b.emit_schema_version_bump(db);
  const BranchOffset keep_tree = b.allocate_label();
  b.emit_insn(insn::IfNot{.reg = deleted, .target_pc = keep_tree, .jump_if_null = true});
  emit_destroy_btrees(b, schema, db, {index->root_page});
  b.resolve_label_checked(keep_tree);
  b.emit_insn(insn::DropIndex{.db = db, .index = index});
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

}  // namespace quorl::core
