// The height of a syntax tree, which the parser keeps on each expression node to refuse trees too deep
// to walk safely. A subquery, EXISTS or IN (SELECT ...) counts the deepest expression of its select.
#pragma once

#include <cstdint>

#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

// 1 + the greatest stored height among the node's children (a subquery counts its deepest expression).
uint32_t child_height(const Expr& e);
uint32_t select_height(const Select& s);

}  // namespace quorl::parser
