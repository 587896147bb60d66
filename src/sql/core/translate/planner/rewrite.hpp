// Expression rewriting before access paths are chosen: `x IS [NOT] TRUE|FALSE` becomes a truth test, the
// identifiers TRUE and FALSE elsewhere become 1 and 0, and BETWEEN becomes two comparisons (so nothing
// downstream meets a BETWEEN). A per-node action of visit_expr_mut: the walk then descends into the node
// as rewritten.
#pragma once

#include <cstddef>
#include <optional>

#include "sql/core/error.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// The constant TRUE or FALSE an identifier names, if it is one (binding leaves these two names alone).
std::optional<bool> boolean_identifier(const parser::Expr& e);

// `next_parameter` numbers any anonymous parameter still left in the tree ("?" becomes "?N", kept as its digits as the
// lexer keeps numbered parameters); statements that came through the translate entry have none left (see
// parameter_numbering.hpp).
EngineStatus rewrite_expr(parser::Expr& node, std::size_t& next_parameter);

// visit_expr_mut with rewrite_expr over a whole expression.
EngineStatus rewrite_tree(parser::Expr& e, std::size_t& next_parameter);

// A rewritten copy of an expression the schema keeps as written (a column's DEFAULT): code generation takes
// it in the form a statement's own expressions reach it in, while the schema's text stays as it was.
EngineResult<parser::Expr> rewritten_copy(const parser::Expr& e);

}  // namespace quorl::core
