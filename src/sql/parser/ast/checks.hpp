// Refusals of a grammatical statement: the list builders that grammar actions call while a statement is
// reduced (each may refuse the offered item, leaving the list unchanged) and check_statement, run once on
// the finished statement. Every refusal is a ParseFailure::Custom with a fixed message.
#pragma once

#include <optional>

#include "sql/parser/ast/statement.hpp"
#include "sql/parser/errors.hpp"

namespace quorl::parser {

// Where a statement's text comes from: typed by a user (a new definition, every refusal applies), or a
// definition stored in a schema row, read as it stands (a column named rowid is taken there).
enum class StatementSource { Typed, Stored };

std::optional<ParseFailure> check_statement(const ParsedStatement& stmt, StatementSource source);
std::optional<ParseFailure> check_create_table_body(const TableBody& body, const QualifiedName& name);
std::optional<ParseFailure> push_join(FromClause& from, TableSource table, std::optional<JoinCondition> cond);
std::optional<ParseFailure> push_compound(SelectBody& body, SelectCore core, CompoundOperator op);
std::optional<ParseFailure> push_values_row(std::vector<ExprList>& rows, ExprList row);
std::optional<ParseFailure> push_cte(std::vector<CommonTableExpr>& ctes, CommonTableExpr cte);
std::optional<ParseFailure> build_column_list(ColumnMap& columns, ColumnDefinition column);

// Splits at ASCII whitespace (space, tab, line feed, form feed, carriage return).
std::vector<std::string_view> split_ascii_words(std::string_view text);

}  // namespace quorl::parser
