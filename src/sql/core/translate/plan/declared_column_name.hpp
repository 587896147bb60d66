// The names result columns show, letter case kept: a plain column reference is named as the select list
// writes it (SELECT MiXeD shows MiXeD whatever case the column was declared in), a column of a * as its
// table declares it; the column a result makes (CREATE TABLE ... AS, a view's column) takes that name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {

// The name of a result column as a column made from it takes it: what result_column_name gives.
std::optional<std::string> declared_result_column_name(const ResultSetColumn& column, const TableReferences& refs);

// The column part of a plain column reference as the select list writes it (c, t.c, main.t.c), unquoted;
// none for any other expression. `unbound` is the expression before its names are bound.
std::optional<std::string> written_column_name(const parser::Expr& unbound);

// `written` (written_column_name of the expression) where the bound expression reads the column of that
// name; none where it reads another (the rowid by one of its own names reads the rowid alias column,
// which shows its own name).
std::optional<std::string> kept_written_name(std::optional<std::string> written, const Expr& bound,
                                             const TableReferences& refs);

// The text of each result item of `core` as written, which names a result column that has no other name
// (SELECT a + 1 makes a column "a + 1"); empty where an item is a * (whose columns all have names) or
// `core` is a VALUES list.
std::vector<std::string> written_result_texts(const parser::SelectCore& core);

// The column a result column reads as it is, null for any other expression.
const Column* result_column_source(const ResultSetColumn& column, const TableReferences& refs);

}  // namespace quorl::core
