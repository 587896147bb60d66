// Whether two expressions mean the same thing for matching GROUP BY, ORDER BY and index expressions:
// structural equivalence with names compared ignoring quotes and ASCII case, commutative operators
// matched either way round, numeric literals compared by value, one level of parentheses ignored.
#pragma once

#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

bool expressions_equivalent(const parser::Expr& left, const parser::Expr& right);

}  // namespace quorl::core
