// The one traversal of expression trees that every compiler stage uses: pre-order (a node before its
// children), children in a fixed order per variant, never entering subquery bodies (the SELECT of EXISTS,
// IN (SELECT ...) and scalar subqueries). A walk stops at the first error of its action. Walks are
// recursive; a tree deeper than kMaxExprDepth is refused with a parse error instead of exhausting the
// stack (the parser refuses deeper trees already; planner rewrites add a level or two).
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#include "sql/core/error.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::core {

inline constexpr std::size_t kMaxExprDepth = 1100;

// What the walk does after the action ran on a node.
enum class WalkControl { Continue, SkipChildren };

EngineError expr_too_deep_error();

// Calls `f` on each child of `e` in walk order; `f` returns EngineStatus. Works on const and mutable trees.
template <class E, class F>
EngineStatus for_each_child(E& e, F&& f) {
  using parser::Expr;
  constexpr bool is_const = std::is_const_v<E>;
  using X = std::conditional_t<is_const, const Expr, Expr>;
  auto one = [&](auto& box) -> EngineStatus {
    if (box) return f(static_cast<X&>(*box));
    return meridra::common::Unit{};
  };
  auto list = [&](auto& l) -> EngineStatus {
    for (auto& x : l) MERIDRA_CHECK(f(static_cast<X&>(x)));
    return meridra::common::Unit{};
  };
  auto window = [&](auto& w) -> EngineStatus {
    if (w.partition_by) MERIDRA_CHECK(list(*w.partition_by));
    if (w.order_by) {
      for (auto& c : *w.order_by) MERIDRA_CHECK(f(static_cast<X&>(c.expr)));
    }
    if (w.frame_clause) {
      MERIDRA_CHECK(one(w.frame_clause->start.expr));
      if (w.frame_clause->end) MERIDRA_CHECK(one(w.frame_clause->end->expr));
    }
    return meridra::common::Unit{};
  };
  auto tail = [&](auto& t) -> EngineStatus {
    if (!t) return meridra::common::Unit{};
    MERIDRA_CHECK(one(t->filter_clause));
    if (t->over_clause && !t->over_clause->is_name())
      MERIDRA_CHECK(window(std::get<parser::Window>(t->over_clause->v)));
    return meridra::common::Unit{};
  };
  return std::visit(
      [&](auto& n) -> EngineStatus {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Expr::Between>) {
          MERIDRA_CHECK(one(n.lhs));
          MERIDRA_CHECK(one(n.start));
          return one(n.end);
        } else if constexpr (std::is_same_v<T, Expr::Binary>) {
          MERIDRA_CHECK(one(n.lhs));
          return one(n.rhs);
        } else if constexpr (std::is_same_v<T, Expr::Case>) {
          MERIDRA_CHECK(one(n.base));
          for (auto& p : n.when_then_pairs) {
            MERIDRA_CHECK(f(static_cast<X&>(p.first)));
            MERIDRA_CHECK(f(static_cast<X&>(p.second)));
          }
          return one(n.else_expr);
        } else if constexpr (std::is_same_v<T, Expr::Cast> || std::is_same_v<T, Expr::Collate> ||
                             std::is_same_v<T, Expr::IsNull> || std::is_same_v<T, Expr::NotNull> ||
                             std::is_same_v<T, Expr::Unary>) {
          return one(n.expr);
        } else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
          if (n.args) MERIDRA_CHECK(list(*n.args));
          if (n.order_by) {
            for (auto& c : *n.order_by) MERIDRA_CHECK(f(static_cast<X&>(c.expr)));
          }
          return tail(n.filter_over);
        } else if constexpr (std::is_same_v<T, Expr::FunctionCallStar>) {
          return tail(n.filter_over);
        } else if constexpr (std::is_same_v<T, Expr::InList>) {
          MERIDRA_CHECK(one(n.lhs));
          if (n.rhs) return list(*n.rhs);
          return meridra::common::Unit{};
        } else if constexpr (std::is_same_v<T, Expr::InSelect>) {
          return one(n.lhs);
        } else if constexpr (std::is_same_v<T, Expr::InTable>) {
          MERIDRA_CHECK(one(n.lhs));
          if (n.args) return list(*n.args);
          return meridra::common::Unit{};
        } else if constexpr (std::is_same_v<T, Expr::Like>) {
          MERIDRA_CHECK(one(n.lhs));
          MERIDRA_CHECK(one(n.rhs));
          return one(n.escape);
        } else if constexpr (std::is_same_v<T, Expr::Parenthesized>) {
          return list(n.exprs);
        } else if constexpr (std::is_same_v<T, Expr::Raise>) {
          return one(n.message);
        } else {
          return meridra::common::Unit{};
        }
      },
      e.v);
}

namespace detail {
template <class E, class F>
EngineStatus walk(E& e, F& action, std::size_t depth) {
  if (depth > kMaxExprDepth) return meridra::common::Err{expr_too_deep_error()};
  using R = decltype(action(e));
  if constexpr (std::is_same_v<R, EngineResult<WalkControl>>) {
    MERIDRA_TRY(WalkControl c, action(e));
    if (c == WalkControl::SkipChildren) return meridra::common::Unit{};
  } else {
    MERIDRA_CHECK(action(e));
  }
  return for_each_child(e, [&](auto& child) { return walk(child, action, depth + 1); });
}
}  // namespace detail

// `action(node)` returns EngineStatus, or EngineResult<WalkControl> to skip a node's children.
template <class F>
EngineStatus visit_expr(const parser::Expr& e, F&& action) {
  return detail::walk(e, action, 0);
}
template <class F>
EngineStatus visit_expr_mut(parser::Expr& e, F&& action) {
  return detail::walk(e, action, 0);
}

// Whether the expression holds an EXISTS, IN (SELECT ...) or scalar subquery anywhere.
bool expr_contains_subquery(const parser::Expr& e);

}  // namespace quorl::core
