/*
 * Builds a table's CREATE TABLE text after a column rename in two passes. A schema row made up
 * from the table goes through exec_rename_column first; the text that comes back is then parsed,
 * and the CHECK expressions of its columns and of the table are walked for references still using
 * the old name. Those are changed inside the parsed tree, which is printed again only if at least
 * one changed.
 */
#include "sql/core/translate/ddl/column_rename_text.hpp"

#include <vector>

#include "sql/core/functions/alter_rename.hpp"
#include "sql/core/schema/create_table_text.hpp"
#include "sql/core/schema/entry_reader.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/write/identifier_text.hpp"

namespace quorl::core {

namespace {

using meridra::common::Unit;

// Renames the column in one CHECK expression; whether it named the column.
EngineResult<bool> rename_in_check(parser::Expr& check, const std::string& table_key, const std::string& from_key,
                                   const std::string& written) {
  bool named = false;
  MERIDRA_CHECK(visit_expr_mut(check, [&](parser::Expr& e) -> EngineStatus {
    // Both sides are compared normalised, while the replacement goes in as `written`. A qualified
    // reference must also match on its qualifier, so one under another qualifier stays as it is.
    if (auto* id = std::get_if<parser::Expr::Id>(&e.v); id && normalize_ident(id->id.text) == from_key) {
      id->id.text = written;
      named = true;
    } else if (auto* name = std::get_if<parser::Expr::Name>(&e.v);
               name && normalize_ident(name->name.text) == from_key) {
      name->name = parser::Name(written);
      named = true;
    } else if (auto* q = std::get_if<parser::Expr::Qualified>(&e.v);
               q && normalize_ident(q->table.text) == table_key && normalize_ident(q->column.text) == from_key) {
      q->column = parser::Name(written);
      named = true;
    }
    return Unit{};
  }));
  return named;
}

}  // namespace

EngineResult<std::string> table_text_after_column_rename(const BTreeTable& table, const std::string& from,
                                                         const std::string& to) {
  // The order matters: five schema row values (type, name, table name, root page, SQL), then the
  // table, old and new column names as arguments. The SQL is therefore at index 4, where the
  // result is read too.
  std::vector<Value> row{Value::text("table"), Value::text(table.name), Value::text(table.name),
                         Value::integer(static_cast<std::int64_t>(table.root_page)),
                         Value::text(table.sql.empty() ? create_table_sql(table) : table.sql),
                         Value::text(table.name), Value::text(from), Value::text(to)};
  MERIDRA_TRY(SchemaRowValues values, exec_rename_column(row));
  std::string text(values[4].text_bytes());
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(text));
  auto* create = plain_statement<parser::ParsedStatement::CreateTable>(command);
  auto* body = create && create->body ? std::get_if<parser::TableBody::ColumnsAndConstraints>(&create->body->v)
                                      : nullptr;
  if (!body) return text;
  const std::string table_key = normalize_ident(table.name);
  const std::string from_key = normalize_ident(from);
  // Quotes around `to` are removed before it is made an identifier, so they don't become part of
  // the name.
  const std::string written = sql_identifier(dequote_identifier(to));
  bool named = false;
  for (parser::ColumnDefinition& column : body->columns) {
    for (parser::NamedColumnConstraint& c : column.constraints) {
      if (auto* check = std::get_if<parser::ColumnConstraint::Check>(&c.constraint.v)) {
        // The call stands apart from the `||` below: inside it, short-circuiting would skip every
        // CHECK after the first match.
        MERIDRA_TRY(bool here, rename_in_check(check->expr, table_key, from_key, written));
        named = named || here;
      }
    }
  }
  if (body->constraints) {
    for (parser::NamedTableConstraint& c : *body->constraints) {
      if (auto* check = std::get_if<parser::TableConstraint::Check>(&c.constraint.v)) {
        MERIDRA_TRY(bool here, rename_in_check(check->expr, table_key, from_key, written));
        named = named || here;
      }
    }
  }
  // `body` points into `command`, so printing the statement includes the edits made above.
  return named ? command->statement.write_tokens() : text;
}

}  // namespace quorl::core
