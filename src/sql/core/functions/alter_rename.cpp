#include "sql/core/functions/alter_rename.hpp"

#include <string>
#include <string_view>

#include "common/invariant.hpp"
#include "sql/core/schema/entry_reader.hpp"
#include "sql/core/schema/database_qualifier.hpp"
#include "sql/core/schema/definition_references.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/parser/ast/name.hpp"
#include "sql/parser/lexer/token_kind.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

constexpr std::string_view kRenameTable = "ALTER TABLE RENAME";
constexpr std::string_view kRenameColumn = "ALTER TABLE RENAME COLUMN";

std::string_view text_arg(const Value& v, const char* invariant) {
  MERIDRA_INVARIANT(v.is_text(), invariant);
  return v.text_bytes();
}

bool is_plain_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return !parser::keyword_kind(s).has_value();
}

// The new name as it goes into the rewritten SQL: a plain identifier as it is, anything else (blanks,
// quotes, keywords) double-quoted with inner double quotes doubled, so that the stored text stays one
// statement that names exactly this object.
parser::Name sql_name(std::string_view name) {
  if (is_plain_identifier(name)) return parser::Name(std::string(name));
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return parser::Name(std::move(quoted));
}

Err<EngineError> malformed(std::string_view operation, std::string_view expected, std::string_view sql) {
  return Err{EngineError::corrupt("malformed sqlite_schema entry during " + std::string(operation) + ": expected " +
                                  std::string(expected) + ", got: " + std::string(sql))};
}

// The stored statement, which must be a plain (non-EXPLAIN) statement.
EngineResult<parser::ParsedCommand> read_stored(std::string_view sql, std::string_view operation) {
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(sql));
  if (!command || command->kind != parser::ParsedCommand::Kind::Plain) return malformed(operation, "a statement", sql);
  return std::move(*command);
}

bool is_kept_create(const parser::ParsedStatement& s) {
  return s.get<parser::ParsedStatement::CreateTrigger>() || s.get<parser::ParsedStatement::CreateView>() ||
         s.get<parser::ParsedStatement::CreateVirtualTable>();
}

// Names are matched as the schema matches them: the rename parameter arrives as written in the ALTER
// statement (any letter case), the stored rows keep the case of their declaration. A byte comparison
// would leave every row unchanged and report the rename as done.
std::string name_key(std::string_view name) { return unquoted_name_key(name); }

// Calls `each` with every REFERENCES clause of a table's definition: its columns' and its FOREIGN KEYs'.
template <class Each>
void for_each_reference(parser::TableBody::ColumnsAndConstraints& body, Each each) {
  for (parser::ColumnDefinition& column : body.columns) {
    for (parser::NamedColumnConstraint& c : column.constraints) {
      if (auto* fk = std::get_if<parser::ColumnConstraint::ForeignKey>(&c.constraint.v)) each(fk->clause);
    }
  }
  if (!body.constraints) return;
  for (parser::NamedTableConstraint& c : *body.constraints) {
    if (auto* fk = std::get_if<parser::TableConstraint::ForeignKey>(&c.constraint.v)) each(fk->clause);
  }
}

// The column list of a CREATE TABLE text, none for CREATE TABLE ... AS.
parser::TableBody::ColumnsAndConstraints* table_body(parser::ParsedStatement::CreateTable& table) {
  return table.body ? std::get_if<parser::TableBody::ColumnsAndConstraints>(&table.body->v) : nullptr;
}

// Calls `edit` with every expression of a table's definition that reads its columns: its CHECK
// constraints and generated columns (a DEFAULT reads none). Whether any call changed its expression.
template <class Edit>
bool edit_definition_expressions(parser::TableBody::ColumnsAndConstraints& body, Edit edit) {
  bool changed = false;
  for (parser::ColumnDefinition& column : body.columns) {
    for (parser::NamedColumnConstraint& c : column.constraints) {
      if (auto* check = std::get_if<parser::ColumnConstraint::Check>(&c.constraint.v)) {
        changed = edit(check->expr) || changed;
      } else if (auto* generated = std::get_if<parser::ColumnConstraint::Generated>(&c.constraint.v)) {
        changed = edit(generated->expr) || changed;
      }
    }
  }
  if (!body.constraints) return changed;
  for (parser::NamedTableConstraint& c : *body.constraints) {
    if (auto* check = std::get_if<parser::TableConstraint::Check>(&c.constraint.v)) {
      changed = edit(check->expr) || changed;
    }
  }
  return changed;
}

// The same for an index's definition: its key expressions and its WHERE clause.
template <class Edit>
bool edit_definition_expressions(parser::ParsedStatement::CreateIndex& index, Edit edit) {
  bool changed = false;
  for (parser::SortedColumn& column : index.columns) changed = edit(column.expr) || changed;
  if (index.where_clause) changed = edit(*index.where_clause) || changed;
  return changed;
}

constexpr std::string_view kExpectedCreate = "a CREATE TABLE/INDEX/VIEW/TRIGGER/VIRTUAL TABLE statement";

struct RowArgs {
  const Value& type;
  std::string_view name;
  std::string_view tbl_name;
  std::int64_t root_page;
  const Value& sql;
};

RowArgs row_args(std::span<const Value> args) {
  MERIDRA_INVARIANT(args[3].is_integer(), "sqlite_schema.root_page should be INTEGER");
  return RowArgs{args[0], text_arg(args[1], "sqlite_schema.name should be TEXT"),
                 text_arg(args[2], "sqlite_schema.tbl_name should be TEXT"), args[3].as_integer(), args[4]};
}

SchemaRowValues row(const RowArgs& r, std::string name, std::string tbl_name, Value sql) {
  return {r.type, Value::text(std::move(name)), Value::text(std::move(tbl_name)), Value::integer(r.root_page),
          std::move(sql)};
}

// One RENAME TO as the rows of one database's schema table see it: the old and the new name, the
// renamed table's database (its alias, normalised), and whether these rows are that database's own (else
// they are the temp database's, whose TEMP triggers may be on the table).
struct RenameScope {
  std::string from;
  std::string to;
  std::string database;
  bool own = true;
};

// Whether a trigger's ON clause names the renamed table: by its name, qualified with the table's
// database or, among the rows of that database itself, not qualified.
bool names_renamed_table(const parser::QualifiedName& on, const RenameScope& scope) {
  if (normalize_ident(on.name.text) != name_key(scope.from)) return false;
  if (on.db_name) return database_key(on.db_name->text) == scope.database;
  return scope.own;
}

// A row's sql after the rename, and whether the row's names follow it.
struct RenamedSql {
  Value sql;
  bool follows = false;
};

EngineResult<RenamedSql> renamed_table_sql(const Value& sql, const RenameScope& scope) {
  if (!sql.is_text()) return RenamedSql{sql, false};
  const std::string_view text = sql.text_bytes();
  MERIDRA_TRY(parser::ParsedCommand command, read_stored(text, kRenameTable));
  parser::ParsedStatement& stmt = command.statement;
  const std::string from_key = name_key(scope.from);
  // A trigger belongs to the table its ON clause names: left naming the old table it would never fire
  // again, and would fire on a later table of that name. Its qualifier stays (a TEMP trigger's names the
  // database of its table). References inside its body and inside views are not rewritten.
  if (auto* trigger = stmt.get<parser::ParsedStatement::CreateTrigger>()) {
    if (!names_renamed_table(trigger->tbl_name, scope)) return RenamedSql{sql, false};
    trigger->tbl_name.name = sql_name(scope.to);
    return RenamedSql{Value::text(stmt.write_tokens()), true};
  }
  if (!scope.own) return RenamedSql{sql, false};
  // A table's rows are those whose tbl_name is the table: another table's automatic indexes may share
  // a prefix of its name, and are not its.
  const std::string to_written = sql_name(scope.to).text;
  auto follow_qualifiers = [&](parser::Expr& e) { return rename_table_qualifiers(e, from_key, to_written); };
  if (auto* table = stmt.get<parser::ParsedStatement::CreateTable>()) {
    const bool own = normalize_ident(table->tbl_name.name.text) == from_key;
    if (own) table->tbl_name = parser::QualifiedName::single(sql_name(scope.to));
    // A REFERENCES clause (of another table, or of the table to itself) follows its parent table: left
    // naming the old name, its foreign key would name a table that is gone.
    bool references = false;
    if (parser::TableBody::ColumnsAndConstraints* body = table_body(*table)) {
      for_each_reference(*body, [&](parser::ForeignKeyClause& clause) {
        if (normalize_ident(clause.tbl_name.text) != from_key) return;
        clause.tbl_name = sql_name(scope.to);
        references = true;
      });
      // The table's own expressions that qualify a column with its name (CHECK (t.a > 0)) follow it.
      if (own) edit_definition_expressions(*body, follow_qualifiers);
    }
    if (!own && !references) return RenamedSql{sql, false};
    return RenamedSql{Value::text(stmt.write_tokens()), own};
  }
  if (auto* index = stmt.get<parser::ParsedStatement::CreateIndex>()) {
    if (normalize_ident(index->tbl_name.text) != from_key) return RenamedSql{sql, false};
    index->tbl_name = sql_name(scope.to);
    edit_definition_expressions(*index, follow_qualifiers);
    return RenamedSql{Value::text(stmt.write_tokens()), true};
  }
  if (is_kept_create(stmt)) return RenamedSql{sql, false};
  return malformed(kRenameTable, kExpectedCreate, text);
}

// A key term (of an index or a PRIMARY KEY / UNIQUE list) naming the renamed column, under any COLLATE.
void rename_key_term(parser::Expr& term, const std::string& from_key, std::string_view to) {
  parser::Expr* e = &term;
  while (auto* collate = std::get_if<parser::Expr::Collate>(&e->v)) e = collate->expr.get();
  if (auto* id = std::get_if<parser::Expr::Id>(&e->v); id && normalize_ident(id->id.text) == from_key) {
    id->id.text = sql_name(to).text;
  }
}

// The columns of a REFERENCES clause that names the table: the renamed column follows there, in the
// table's own definition and in every other table's, or the foreign key would name a column that is gone.
// Whether any changed.
bool rename_referenced_columns(parser::TableBody::ColumnsAndConstraints& body, const std::string& table_key,
                               const std::string& from_key, std::string_view to) {
  bool changed = false;
  for_each_reference(body, [&](parser::ForeignKeyClause& clause) {
    if (!clause.columns || normalize_ident(clause.tbl_name.text) != table_key) return;
    for (parser::IndexedColumn& column : *clause.columns) {
      if (normalize_ident(column.col_name.text) != from_key) continue;
      column.col_name = sql_name(to);
      changed = true;
    }
  });
  return changed;
}

// The column lists that name the renamed column by name: the table's PRIMARY KEY and UNIQUE constraints,
// the local columns of its foreign keys, and the referenced columns of a foreign key back to this table.
// Left naming the old column, the stored definition would no longer load (its key would name a column the
// table does not have).
void rename_key_references(parser::TableBody::ColumnsAndConstraints& body, const std::string& table_key,
                           const std::string& from_key, std::string_view to) {
  auto rename_sorted = [&](std::vector<parser::SortedColumn>& columns) {
    for (parser::SortedColumn& column : columns) rename_key_term(column.expr, from_key, to);
  };
  rename_referenced_columns(body, table_key, from_key, to);
  if (!body.constraints) return;
  for (parser::NamedTableConstraint& c : *body.constraints) {
    if (auto* pk = std::get_if<parser::TableConstraint::PrimaryKey>(&c.constraint.v)) rename_sorted(pk->columns);
    if (auto* unique = std::get_if<parser::TableConstraint::Unique>(&c.constraint.v)) rename_sorted(unique->columns);
    if (auto* fk = std::get_if<parser::TableConstraint::ForeignKey>(&c.constraint.v)) {
      for (parser::IndexedColumn& column : fk->columns) {
        if (normalize_ident(column.col_name.text) == from_key) column.col_name = sql_name(to);
      }
    }
  }
}

// Another table's definition with its references to the renamed column followed; the text unchanged
// when it has none.
EngineResult<Value> renamed_references_sql(const Value& sql, const std::string& table_name, const std::string& from,
                                           const std::string& to) {
  const std::string_view text = sql.text_bytes();
  MERIDRA_TRY(parser::ParsedCommand command, read_stored(text, kRenameColumn));
  auto* table = command.statement.get<parser::ParsedStatement::CreateTable>();
  parser::TableBody::ColumnsAndConstraints* body = table ? table_body(*table) : nullptr;
  if (!body || !rename_referenced_columns(*body, name_key(table_name), name_key(from), to)) return sql;
  return Value::text(command.statement.write_tokens());
}

EngineResult<Value> renamed_column_sql(const Value& sql, const std::string& table_name, const std::string& from,
                                       const std::string& to) {
  const std::string_view text = sql.text_bytes();
  MERIDRA_TRY(parser::ParsedCommand command, read_stored(text, kRenameColumn));
  parser::ParsedStatement& stmt = command.statement;
  const parser::Name from_name(from);
  const std::string table_key = name_key(table_name);
  const std::string from_key = name_key(from);
  // The column's name in the definition's expressions (CHECK, generated columns, an index's key
  // expressions and WHERE), bare or qualified by the table.
  const std::string to_written = sql_name(to).text;
  auto follow_column = [&](parser::Expr& e) { return rename_column_references(e, table_key, from_key, to_written); };
  if (auto* table = stmt.get<parser::ParsedStatement::CreateTable>()) {
    if (normalize_ident(table->tbl_name.name.text) != table_key) return sql;
    auto* body = std::get_if<parser::TableBody::ColumnsAndConstraints>(&table->body->v);
    if (body == nullptr) return malformed(kRenameColumn, "a CREATE TABLE statement with explicit columns", text);
    parser::ColumnDefinition* target = nullptr;
    for (parser::ColumnDefinition& column : body->columns) {
      MERIDRA_INVARIANT(!parser::names_equal(column.col_name, parser::Name(to)) ||
                            parser::names_equal(column.col_name, from_name),
                        "the new column name is not taken");
      if (parser::names_equal(column.col_name, from_name)) target = &column;
    }
    MERIDRA_INVARIANT(target != nullptr, "column being renamed should be present");
    target->col_name = sql_name(to);
    rename_key_references(*body, table_key, from_key, to);
    edit_definition_expressions(*body, follow_column);
    return Value::text(stmt.write_tokens());
  }
  if (auto* index = stmt.get<parser::ParsedStatement::CreateIndex>()) {
    if (normalize_ident(index->tbl_name.text) != table_key) return sql;
    edit_definition_expressions(*index, follow_column);
    return Value::text(stmt.write_tokens());
  }
  if (is_kept_create(stmt)) return sql;
  return malformed(kRenameColumn, kExpectedCreate, text);
}

}  // namespace

EngineResult<SchemaRowValues> exec_rename_table(std::span<const Value> args) {
  MERIDRA_INVARIANT(args.size() == 9, "quorl_rename_table takes nine arguments");
  const RowArgs r = row_args(args);
  RenameScope scope;
  scope.from = dequote_identifier(text_arg(args[5], "rename_from parameter should be TEXT"));
  scope.to = dequote_identifier(text_arg(args[6], "rename_to parameter should be TEXT"));
  scope.database = name_key(text_arg(args[7], "table database parameter should be TEXT"));
  scope.own = scope.database == name_key(text_arg(args[8], "rows database parameter should be TEXT"));
  // Of another database's rows only the TEMP triggers can name the table; nothing else is read.
  const bool trigger_row = r.type.is_text() && r.type.text_bytes() == "trigger";
  if (!scope.own && !trigger_row) return row(r, std::string(r.name), std::string(r.tbl_name), r.sql);

  MERIDRA_TRY(RenamedSql renamed, renamed_table_sql(r.sql, scope));
  const std::string from_key = name_key(scope.from);
  // An automatic index has no text to tell its table: its tbl_name does.
  const bool own_row = renamed.follows || (scope.own && !trigger_row && name_key(r.tbl_name) == from_key);
  if (!own_row) return row(r, std::string(r.name), std::string(r.tbl_name), std::move(renamed.sql));
  const std::string prefix = "sqlite_autoindex_" + from_key + "_";
  const std::string name_lower = name_key(r.name);
  // A trigger keeps its own name, whatever it is; a table's and its automatic indexes' names follow.
  std::string name;
  if (trigger_row) name = std::string(r.name);
  else if (name_lower.starts_with(prefix))
    name = "sqlite_autoindex_" + scope.to + "_" + name_lower.substr(prefix.size());
  else if (name_lower == from_key) name = scope.to;
  else name = std::string(r.name);
  return row(r, std::move(name), scope.to, std::move(renamed.sql));
}

EngineResult<SchemaRowValues> exec_rename_column(std::span<const Value> args) {
  MERIDRA_INVARIANT(args.size() == 8, "quorl_rename_column takes eight arguments");
  const RowArgs r = row_args(args);
  const std::string table = dequote_identifier(text_arg(args[5], "table parameter should be TEXT"));
  const std::string from = dequote_identifier(text_arg(args[6], "rename_from parameter should be TEXT"));
  const std::string to = dequote_identifier(text_arg(args[7], "rename_to parameter should be TEXT"));
  if (!r.sql.is_text()) return row(r, std::string(r.name), std::string(r.tbl_name), r.sql);
  if (name_key(r.tbl_name) != name_key(table)) {
    const bool table_row = r.type.is_text() && r.type.text_bytes() == "table";
    if (!table_row) return row(r, std::string(r.name), std::string(r.tbl_name), r.sql);
    MERIDRA_TRY(Value sql, renamed_references_sql(r.sql, table, from, to));
    return row(r, std::string(r.name), std::string(r.tbl_name), std::move(sql));
  }
  MERIDRA_TRY(Value sql, renamed_column_sql(r.sql, table, from, to));
  return row(r, std::string(r.name), std::string(r.tbl_name), std::move(sql));
}

}  // namespace quorl::core
