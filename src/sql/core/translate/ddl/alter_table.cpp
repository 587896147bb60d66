#include "sql/core/translate/ddl/alter_table.hpp"

#include <algorithm>

#include "sql/core/functions/alter_table_func.hpp"
#include "sql/core/schema/column_definition.hpp"
#include "sql/core/schema/create_table_text.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/ddl/added_column_default.hpp"
#include "sql/core/translate/ddl/added_column_rows.hpp"
#include "sql/core/translate/ddl/create_table.hpp"
#include "sql/core/translate/ddl/name_taken.hpp"
#include "sql/core/translate/ddl/statistics_upkeep.hpp"
#include "sql/core/translate/ddl/table_readers.hpp"
#include "sql/core/translate/ddl/reader_renames.hpp"
#include "sql/core/translate/dml/update.hpp"
#include "sql/core/translate/write/autoincrement.hpp"
#include "sql/core/translate/write/check_constraints.hpp"
#include "sql/core/translate/write/identifier_text.hpp"
#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/core/translate/write/unwritable_table.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using Action = parser::AlterTableAction;

// A name as messages show it: unquoted (one name is one text however it was written), between double quotes.
std::string quoted(std::string_view name) { return "\"" + dequote_identifier(name) + "\""; }

// The rename loop over the schema table of database `rows_db`: every row passes through the rename
// function and is written back.
EngineStatus emit_schema_rows_rewrite(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t rows_db,
                                      AlterTableFuncKind kind, const std::vector<std::string>& extra_args) {
  MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, rows_db));
  const BranchOffset loop = b.allocate_label();
  const BranchOffset end = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  const std::size_t rowid = b.alloc_register();
  b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = rowid});
  b.emit_insn(insn::IsNull{.reg = rowid, .target_pc = end});
  const std::size_t args = b.alloc_registers(5 + extra_args.size());
  for (std::size_t i = 0; i < 5; ++i) b.emit_column(cursor, i, args + i);
  for (std::size_t i = 0; i < extra_args.size(); ++i) {
    b.emit_insn(insn::String8{.value = extra_args[i], .dest = args + 5 + i});
    b.mark_last_insn_constant();
  }
  const std::size_t out = b.alloc_registers(5);
  b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = args, .dest = out,
                             .func = FuncCtx{Func(kind), 5 + extra_args.size()}});
  const std::size_t record = b.alloc_register();
  b.emit_insn(insn::MakeRecord{.start_reg = out, .count = 5, .dest_reg = record, .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = cursor, .key_reg = rowid, .record_reg = record, .flag = vdbe::InsertFlags{},
                           .table_name = "sqlite_schema"});
  b.emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = loop});
  b.resolve_label_checked(end);
  return Unit{};
}

// The rename loop over the table's own database `db`; `also` emits more work before the schema is read
// again.
using MoreSchemaWork = std::function<EngineStatus(vdbe::ProgramBuilder&)>;

EngineResult<vdbe::ProgramBuilder> rewrite_schema_rows(const Schema& schema, std::size_t db, AlterTableFuncKind kind,
                                                       const std::vector<std::string>& extra_args,
                                                       vdbe::ProgramBuilder b, const MoreSchemaWork& also = {}) {
  MERIDRA_CHECK(emit_schema_rows_rewrite(b, schema, db, kind, extra_args));
  if (also) MERIDRA_CHECK(also(b));
  b.emit_schema_reparse(db);
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

// Whether TEMP triggers are on `table` of another database: they live in the temp database's schema
// table, which the rename must then visit too.
bool has_temp_triggers_of_other_database(const Schema& schema, const BTreeTable& table) {
  if (table.db_index == 1) return false;
  for (const auto& trigger : schema.get_triggers_of(table)) {
    if (schema.trigger_database(*trigger) == std::optional<std::uint32_t>(1)) return true;
  }
  return false;
}

// The schema table of the table's own database as the generated UPDATE names it: main's is plain
// sqlite_schema, another database's goes through its qualifier (the temporary database's or an attachment's
// name), so the text is stored where the table lives rather than matching no row of main's.
EngineResult<std::string> schema_table_of(const Schema& schema, const BTreeTable& table) {
  if (table.db_index == 0) return std::string("sqlite_schema");
  if (table.db_index == 1) return std::string("temp.sqlite_schema");
  for (const auto& [key, db] : schema.table_to_database()) {
    if (db != table.db_index || !key.ends_with(".sqlite_schema")) continue;
    return sql_identifier(key.substr(0, key.size() - std::string_view(".sqlite_schema").size())) + ".sqlite_schema";
  }
  return Err{EngineError::internal("ALTER TABLE: no schema table for database " + std::to_string(table.db_index))};
}

// Stores `sql` as the table's CREATE TABLE text with a generated UPDATE of sqlite_schema; `after` runs at
// the end of that UPDATE's program. Both texts are escaped, so no name can change what the UPDATE says.
EngineResult<vdbe::ProgramBuilder> store_table_text(const Schema& schema, const BTreeTable& table,
                                                    const std::string& sql, const ExtensionLookup* extensions,
                                                    std::function<void(vdbe::ProgramBuilder&)> after,
                                                    vdbe::ProgramBuilder b) {
  MERIDRA_TRY(std::string schema_table, schema_table_of(schema, table));
  const std::string update = "UPDATE " + schema_table + " SET sql = '" + escape_single_quotes(sql) +
                             "' WHERE name = '" + escape_single_quotes(table.name) +
                             "' COLLATE NOCASE AND type = 'table'";
  parser::SqlStatementReader reader(update);
  auto next = reader.next();
  auto* command = std::get_if<std::optional<parser::ParsedCommand>>(&next);
  if (!command || !*command || !(*command)->statement.get<parser::ParsedStatement::Update>()) {
    return Err{EngineError::internal("ALTER TABLE: the generated UPDATE does not read back")};
  }
  auto* stmt = (*command)->statement.get<parser::ParsedStatement::Update>();
  return translate_update(schema, std::move(*stmt), extensions, std::move(b), std::move(after),
                          SchemaTableWrite::AlterTable);
}

// The automatic indexes of `table` with the names they take when it is renamed `new_name` (old, new).
std::vector<std::pair<std::string, std::string>> automatic_index_renames(const Schema& schema, const BTreeTable& table,
                                                                         const std::string& new_name) {
  const std::string prefix = "sqlite_autoindex_" + table.name + "_";
  std::vector<std::pair<std::string, std::string>> renames;
  for (const auto& index : schema.get_indices_of(table)) {
    if (!index->name.starts_with(prefix)) continue;
    renames.emplace_back(index->name, "sqlite_autoindex_" + new_name + "_" + index->name.substr(prefix.size()));
  }
  return renames;
}

// The text of one column definition as SQL.
std::string column_definition_text(parser::ColumnDefinition definition, parser::ColumnDefinition& back) {
  parser::ParsedStatement statement;
  statement.v = std::make_unique<parser::ParsedStatement::AlterTable>(parser::ParsedStatement::AlterTable{
      parser::QualifiedName::single(parser::Name("x")), Action{Action::AddColumn{std::move(definition)}}});
  std::string text = statement.write_tokens();
  back = std::move(std::get<Action::AddColumn>(statement.get<parser::ParsedStatement::AlterTable>()->action.v).column);
  const std::string prefix = "ALTER TABLE x ADD COLUMN ";
  return text.substr(text.starts_with(prefix) ? prefix.size() : 0);
}

EngineResult<vdbe::ProgramBuilder> add_column(const Schema& schema, const BTreeTable& table,
                                              parser::ColumnDefinition def, const ExtensionLookup* extensions,
                                              vdbe::ProgramBuilder b) {
  if (table.get_column(def.col_name.text)) {
    return Err{EngineError::parse("duplicate column name: " + normalize_ident(def.col_name.text))};
  }
  parser::ColumnDefinition moved;
  const std::string definition = column_definition_text(std::move(def), moved);
  const Column column = column_from_definition(std::move(moved));
  if (column.is_generated) MERIDRA_CHECK(refuse_generated_column(table.name, column));
  std::optional<std::string> sql =
      add_column_to_create_sql(table.sql.empty() ? create_table_sql(table) : table.sql, definition);
  if (!sql)
    return Err{EngineError::parse("cannot add a column to " + table.name + ": its definition cannot be edited")};
  MERIDRA_TRY(std::shared_ptr<BTreeTable> after, table_as_defined(table, *sql));
  // The rows already stored read the DEFAULT as a value: another one is taken where there are none.
  MERIDRA_CHECK(check_added_column_default(b, after, column));
  MERIDRA_TRY(std::vector<std::string> readers, readers_broken_by_added_column(b, schema, table, after, extensions));
  if (!readers.empty()) {
    return Err{EngineError::parse("cannot add column " + quoted(*column.name) + ": it would break " +
                                  reader_list(readers))};
  }
  // The rows already stored read the DEFAULT: the new definition's checks of the column must pass them.
  MERIDRA_CHECK(emit_added_column_row_checks(b, schema, after, normalize_ident(*column.name), extensions));
  const std::size_t db = table.db_index;
  return store_table_text(
      schema, table, *sql, extensions, [db](vdbe::ProgramBuilder& pb) { pb.emit_schema_reparse(db); }, std::move(b));
}

EngineResult<vdbe::ProgramBuilder> drop_column(const Schema& schema, const std::shared_ptr<BTreeTable>& table,
                                               const parser::Name& name, const ExtensionLookup* extensions,
                                               vdbe::ProgramBuilder b) {
  const std::string& written = name.text;
  auto refuse = [&](const std::string& why) {
    return Err{EngineError::parse("cannot drop column " + quoted(written) + ": " + why)};
  };
  if (table->columns.size() == 1) return refuse("no other columns exist");
  auto found = table->get_column(written);
  if (!found) return Err{EngineError::parse("no such column: " + quoted(written))};
  const std::size_t position = found->first;
  const Column& column = *found->second;
  if (column.primary_key) return refuse("PRIMARY KEY");
  // The row rewrite would leave an index the loader could not read pointing at the old records.
  MERIDRA_CHECK(refuse_unwritable_table(schema, Table::btree(table)));
  const std::string wanted = normalize_ident(written);
  bool in_unique_set = false;
  if (table->unique_sets) {
    for (const UniqueSet& set : *table->unique_sets) {
      for (const auto& [c, order] : set.columns) in_unique_set = in_unique_set || c == wanted;
    }
  }
  if (column.unique || in_unique_set) return refuse("UNIQUE");
  // An index keyed on the column would be left naming a column that is gone.
  for (const auto& index : schema.get_indices_of(*table)) {
    for (const IndexColumn& c : index->columns) {
      if (c.pos_in_table == position) return refuse("indexed by " + index->name);
    }
  }
  for (const ForeignKeyDef& fk : table->foreign_keys) {
    if (std::find(fk.from_cols.begin(), fk.from_cols.end(), wanted) != fk.from_cols.end()) return refuse("FOREIGN KEY");
  }
  // A CHECK of another column or of the table that names it would be left naming a column that is gone;
  // the column's own CHECK goes with it.
  MERIDRA_TRY(std::vector<CheckConstraint> checks, table_check_constraints(*table));
  for (const CheckConstraint& check : checks) {
    if (check.column != wanted && check_names_column(check, wanted))
      return refuse("used by CHECK constraint " + check.label);
  }
  std::optional<std::string> sql =
      drop_column_from_create_sql(table->sql.empty() ? create_table_sql(*table) : table->sql, written);
  if (!sql) return refuse("its table's definition cannot be edited");
  MERIDRA_TRY(std::vector<std::string> readers,
              readers_broken_by_dropped_column(b, schema, *table, position, *sql, extensions));
  if (!readers.empty()) return refuse("used by " + reader_list(readers));
  const std::size_t remaining = table->columns.size() - 1;
  const std::size_t db = table->db_index;
  return store_table_text(
      schema, *table, *sql, extensions,
      [table, remaining, position, db](vdbe::ProgramBuilder& pb) {
        pb.emit_drop_column_rewrite(table, table->root_page, table->name, db, remaining, position);
      },
      std::move(b));
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_alter_table(const Schema& schema,
                                                         std::unique_ptr<parser::ParsedStatement::AlterTable> stmt,
                                                         const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  std::optional<std::string_view> db_name;
  if (stmt->name.db_name) db_name = stmt->name.db_name->text;
  const std::string& written = stmt->name.name.text;
  const std::shared_ptr<const Table> found = schema.get_table_in_database(db_name, written);
  const std::shared_ptr<BTreeTable> table = found ? found->btree_table() : nullptr;
  if (!table) return Err{EngineError::parse("no such table: " + dequote_identifier(written))};
  if (table->root_page == kSchemaRootPage || table->name.starts_with("sqlite_")) {
    return Err{EngineError::parse("table " + written + " may not be altered")};
  }
  const std::size_t db = table->db_index;
  b.reserve(20);
  if (auto* rename = std::get_if<Action::RenameTo>(&stmt->action.v)) {
    const std::string new_name = dequote_identifier(rename->name.text);
    // Tables, views and indexes of a database share one namespace; the table's own name, in other
    // letters or not, is no other object's.
    if (unquoted_name_key(new_name) != unquoted_name_key(table->name) &&
        holder_of_name(schema, db, rename->name.text)) {
      return Err{EngineError::parse("there is already another table or index with this name: " + new_name)};
    }
    MERIDRA_CHECK(refuse_reserved_name(rename->name.text));
    const std::optional<std::string> database = schema.database_alias(static_cast<std::uint32_t>(db));
    if (!database) return Err{EngineError::internal("ALTER TABLE: no alias for database " + std::to_string(db))};
    // The views and triggers that read the table follow it to its new name, or keep it from the rename.
    MERIDRA_TRY(ReaderRenames followed, readers_following_table_rename(schema, *table, new_name));
    MERIDRA_TRY(std::vector<std::string> readers,
                readers_broken_by_renamed_table(b, schema, *table, new_name, followed, extensions));
    if (!readers.empty()) {
      return Err{EngineError::parse("cannot rename table " + quoted(written) + ": used by " + reader_list(readers))};
    }
    const std::vector<std::string> args{written, rename->name.text, *database};
    auto in_rows_of = [&](const std::string& rows_database) {
      std::vector<std::string> all = args;
      all.push_back(rows_database);
      return all;
    };
    return rewrite_schema_rows(
        schema, db, AlterTableFuncKind::RenameTable, in_rows_of(*database), std::move(b),
        [&](vdbe::ProgramBuilder& pb) -> EngineStatus {
          emit_sequence_row_rename(pb, schema, *table, new_name);
          emit_stat1_rows_rename(pb, schema, db, table->name, new_name,
                                 automatic_index_renames(schema, *table, new_name));
          // A TEMP trigger on the table keeps naming it, not a later table of the old name.
          if (has_temp_triggers_of_other_database(schema, *table)) {
            MERIDRA_CHECK(
                emit_schema_rows_rewrite(pb, schema, 1, AlterTableFuncKind::RenameTable, in_rows_of("temp")));
            pb.emit_schema_reparse(1);
          }
          return emit_rewritten_readers(pb, schema, followed.rewritten, db);
        });
  }
  if (auto* rename = std::get_if<Action::RenameColumn>(&stmt->action.v)) {
    const auto renamed = table->get_column(rename->old_name.text);
    if (!renamed) return Err{EngineError::parse("no such column: " + quoted(rename->old_name.text))};
    // The column's own name in another letter case is no other column's.
    const auto taken = table->get_column(rename->new_name.text);
    if (taken && taken->first != renamed->first) {
      return Err{EngineError::parse("duplicate column name: " + quoted(rename->new_name.text))};
    }
    // The views and triggers that read the column follow the rename; one that cannot follow it, or that
    // would not work afterwards, keeps the column from being renamed.
    MERIDRA_TRY(ReaderRenames followed,
                readers_following_column_rename(schema, *table, rename->old_name.text, rename->new_name.text));
    // The expressions of the table's own definition that name the column (CHECK constraints, generated
    // columns, its indexes' expressions) follow it in the rename function of the schema rows.
    MERIDRA_TRY(std::vector<std::string> readers,
                readers_broken_by_renamed_column(b, schema, *table, rename->old_name.text, rename->new_name.text,
                                                 followed, extensions));
    if (!readers.empty()) {
      return Err{EngineError::parse("cannot rename column " + quoted(rename->old_name.text) + ": used by " +
                                    reader_list(readers))};
    }
    return rewrite_schema_rows(schema, db, AlterTableFuncKind::RenameColumn,
                               {written, rename->old_name.text, rename->new_name.text}, std::move(b),
                               [&](vdbe::ProgramBuilder& pb) {
                                 return emit_rewritten_readers(pb, schema, followed.rewritten, db);
                               });
  }
  if (auto* add = std::get_if<Action::AddColumn>(&stmt->action.v)) {
    return add_column(schema, *table, std::move(add->column), extensions, std::move(b));
  }
  return drop_column(schema, table, std::get<Action::DropColumn>(stmt->action.v).name, extensions, std::move(b));
}

}  // namespace quorl::core
