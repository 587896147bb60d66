// The expression a COLLATE clause or a pair of parentheses wraps: `x COLLATE nocase`, `(x)` and their
// nestings are written as x. Such wrappers leave an operand's affinity as it is, and leave a sort term
// the result column's name or position it is written as.
#pragma once

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// `e` without the COLLATE clauses and the parentheses around one expression that wrap it. `E` is Expr or
// const Expr; the result is a node of `e` (`e` itself when nothing wraps it).
template <class E>
E& collate_operand(E& e) {
  E* n = &e;
  for (;;) {
    if (auto* c = std::get_if<Expr::Collate>(&n->v)) {
      n = c->expr.get();
    } else if (auto* p = std::get_if<Expr::Parenthesized>(&n->v); p && p->exprs.size() == 1) {
      n = &p->exprs.front();
    } else {
      return *n;
    }
  }
}

}  // namespace quorl::core
