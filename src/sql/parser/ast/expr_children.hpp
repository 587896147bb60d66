// The children of an expression node, in the one order every walk of the tree takes: for each variant
// its operands left to right (a window's PARTITION BY, ORDER BY and frame bounds after a call's arguments
// and FILTER), never a subquery's body (the SELECT of EXISTS, IN (SELECT ...) and scalar subqueries).
#pragma once

#include <type_traits>
#include <variant>

#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

// Calls `f` on each child of `e` in walk order until `f` returns false; whether every call returned true.
// Works on const and mutable trees (`f` takes a const or a mutable Expr&).
template <class E, class F>
bool for_each_child_expr(E& e, F&& f) {
  constexpr bool is_const = std::is_const_v<E>;
  using X = std::conditional_t<is_const, const Expr, Expr>;
  auto one = [&](auto& box) -> bool {
    if (box) return f(static_cast<X&>(*box));
    return true;
  };
  auto list = [&](auto& l) -> bool {
    for (auto& x : l) {
      if (!f(static_cast<X&>(x))) return false;
    }
    return true;
  };
  auto window = [&](auto& w) -> bool {
    if (w.partition_by && !list(*w.partition_by)) return false;
    if (w.order_by) {
      for (auto& c : *w.order_by) {
        if (!f(static_cast<X&>(c.expr))) return false;
      }
    }
    if (w.frame_clause) {
      if (!one(w.frame_clause->start.expr)) return false;
      if (w.frame_clause->end && !one(w.frame_clause->end->expr)) return false;
    }
    return true;
  };
  auto tail = [&](auto& t) -> bool {
    if (!t) return true;
    if (!one(t->filter_clause)) return false;
    if (t->over_clause && !t->over_clause->is_name()) return window(std::get<Window>(t->over_clause->v));
    return true;
  };
  return std::visit(
      [&](auto& n) -> bool {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Expr::Between>) {
          return one(n.lhs) && one(n.start) && one(n.end);
        } else if constexpr (std::is_same_v<T, Expr::Binary>) {
          return one(n.lhs) && one(n.rhs);
        } else if constexpr (std::is_same_v<T, Expr::Case>) {
          if (!one(n.base)) return false;
          for (auto& p : n.when_then_pairs) {
            if (!f(static_cast<X&>(p.first)) || !f(static_cast<X&>(p.second))) return false;
          }
          return one(n.else_expr);
        } else if constexpr (std::is_same_v<T, Expr::Cast> || std::is_same_v<T, Expr::Collate> ||
                             std::is_same_v<T, Expr::IsNull> || std::is_same_v<T, Expr::NotNull> ||
                             std::is_same_v<T, Expr::Unary>) {
          return one(n.expr);
        } else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
          if (n.args && !list(*n.args)) return false;
          if (n.order_by) {
            for (auto& c : *n.order_by) {
              if (!f(static_cast<X&>(c.expr))) return false;
            }
          }
          return tail(n.filter_over);
        } else if constexpr (std::is_same_v<T, Expr::FunctionCallStar>) {
          return tail(n.filter_over);
        } else if constexpr (std::is_same_v<T, Expr::InList>) {
          return one(n.lhs) && (!n.rhs || list(*n.rhs));
        } else if constexpr (std::is_same_v<T, Expr::InSelect>) {
          return one(n.lhs);
        } else if constexpr (std::is_same_v<T, Expr::InTable>) {
          return one(n.lhs) && (!n.args || list(*n.args));
        } else if constexpr (std::is_same_v<T, Expr::Like>) {
          return one(n.lhs) && one(n.rhs) && one(n.escape);
        } else if constexpr (std::is_same_v<T, Expr::Parenthesized>) {
          return list(n.exprs);
        } else if constexpr (std::is_same_v<T, Expr::Raise>) {
          return one(n.message);
        } else {
          return true;
        }
      },
      e.v);
}

}  // namespace quorl::parser
