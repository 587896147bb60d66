// Deep copies of syntax trees. The tree types own their children and are move-only; the engine copies a
// tree wherever it needs one of its own (a view body expanded into a query, a common table expression
// referenced twice, a result column reused by ORDER BY). A copy is equal to its source (expr_eq) and shares
// nothing with it. Pure functions; no state.
#pragma once

#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

Expr copy_expr(const Expr& e);
ExprBox copy_expr_box(const ExprBox& e);  // null stays null
ExprList copy_expr_list(const ExprList& l);
Select copy_select(const Select& s);
std::unique_ptr<Select> copy_select_box(const std::unique_ptr<Select>& s);  // null stays null
With copy_with(const With& w);
SortedColumn copy_sorted_column(const SortedColumn& c);
std::vector<SortedColumn> copy_sorted_columns(const std::vector<SortedColumn>& l);
Limit copy_limit(const Limit& l);
FromClause copy_from_clause(const FromClause& f);
SelectCore copy_select_core(const SelectCore& c);

}  // namespace quorl::parser
