// Whether a SELECT, or the subqueries of an expression, may read a given table: a FROM item (in any arm,
// subquery, common table expression or expression subquery) names the table, or names a view whose body
// may (read the same way). Judged from the text, so a yes may be too careful but a no is sure. An
// INSERT ... SELECT that reads its own target first copies the SELECT's rows, so the rows it writes cannot
// feed it; an UPDATE or DELETE whose WHERE, new values or RETURNING read the target collects the rows to
// change before changing any.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::core {

bool select_may_read_table(const parser::Select& select, const Schema& schema, const BTreeTable& table);

// The same for every subquery of `e` (EXISTS, IN (SELECT ...), IN table, scalar subqueries, at any depth).
bool expr_may_read_table(const parser::Expr& e, const Schema& schema, const BTreeTable& table);

}  // namespace quorl::core
