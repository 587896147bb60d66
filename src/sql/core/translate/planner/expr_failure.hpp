// Whether evaluating an expression may stop its statement with an error. A write statement that evaluates
// expressions between its writes (the WHERE of a DELETE that deletes row by row, RETURNING after each
// row) needs the statement savepoint only when one of them may fail, since a failure then finds rows
// already written. Judged from the tree, so a yes may be too careful but a no is sure: column values,
// literals, parameters, comparisons, arithmetic (an integer that overflows becomes a real, a division by
// zero gives NULL), CAST, CASE, COLLATE, IN a list of values and the truth tests never fail; a function
// call, a subquery, LIKE, GLOB and REGEXP (a bad ESCAPE, a bad pattern), the JSON arrows and RAISE may,
// and so may || (its result can pass the longest value the connection builds: "string or blob too big").
#pragma once

#include <vector>

#include "sql/parser/ast/select.hpp"

namespace quorl::core {

bool expr_may_fail(const parser::Expr& e);

// The same for a list of result columns, as written (a star never fails).
bool result_columns_may_fail(const std::vector<parser::SelectColumn>& columns);

}  // namespace quorl::core
