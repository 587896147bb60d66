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
#include "sql/parser/ast/expr_children.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::core {

inline constexpr std::size_t kMaxExprDepth = 1100;

// What the walk does after the action ran on a node.
enum class WalkControl { Continue, SkipChildren };

EngineError expr_too_deep_error();

// Calls `f` on each child of `e` in walk order (parser::for_each_child_expr) until one call fails; `f`
// returns EngineStatus. Works on const and mutable trees.
template <class E, class F>
EngineStatus for_each_child(E& e, F&& f) {
  EngineStatus status = meridra::common::Unit{};
  parser::for_each_child_expr(e, [&](auto& child) {
    status = f(child);
    return status.ok();
  });
  return status;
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
