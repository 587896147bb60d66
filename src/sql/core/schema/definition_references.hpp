// The column names an expression of a table's own definition holds: a CHECK constraint, a generated
// column, an index's key expression or WHERE clause. Such an expression has no subquery, so every name in
// it reads the table: bare (c), qualified by the table (t.c) or by a database and the table (main.t.c).
// A rename of the table or of a column follows them, or the definition would name what is gone and refuse
// every later write of the table (a file another program reads would not load).
#pragma once

#include <string>
#include <string_view>

#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// Whether the expression names column `column_key` (normalised) in any of the three forms, whatever its
// qualifier says.
bool expression_names_column(const parser::Expr& e, std::string_view column_key);

// Gives each reference to column `from_key` of table `table_key` (both normalised; a qualified reference
// counts when its table part is the table) the name `to_written` (as SQL writes it); whether any changed.
bool rename_column_references(parser::Expr& e, std::string_view table_key, std::string_view from_key,
                              const std::string& to_written);

// Gives the table part of each qualified reference to table `from_key` (normalised) the name `to_written`
// (as SQL writes it); whether any changed.
bool rename_table_qualifiers(parser::Expr& e, std::string_view from_key, const std::string& to_written);

}  // namespace quorl::core
