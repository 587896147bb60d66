/*
 * Resolves function names and decides whether an expression can be computed without reading a row.
 * The two parts meet at function calls: is_constant_expr walks the tree recursively and asks
 * lookup_function about each call it reaches. Nothing is emitted or remembered.
 */
#include "sql/core/translate/expr/function_lookup.hpp"

#include <algorithm>

#include "sql/core/functions/resolve_function.hpp"
#include "sql/core/translate/planner/aggregates.hpp"

namespace quorl::core {

std::optional<Func> lookup_function(const ExtensionLookup* extensions, std::string_view name, std::string_view written,
                                    std::size_t arg_count) {
  auto builtin = resolve_function(name, arg_count);
  // A built-in wins over an extension function of the same name. Any failure to resolve drops its
  // error and moves on to the extensions, which are searched by the written name rather than the
  // lookup form.
  if (builtin.ok()) return std::move(builtin).value();
  if (extensions) {
    if (ExternalFuncRef ext = extensions->find_function(written)) return Func(std::move(ext));
  }
  return std::nullopt;
}

bool is_constant_expr(const parser::Expr& e, const ExtensionLookup* extensions) {
  using parser::Expr;
  auto all = [&](const parser::ExprList& l) {
    return std::all_of(l.begin(), l.end(), [&](const Expr& x) { return is_constant_expr(x, extensions); });
  };
  // A missing child counts as constant, so a CASE without a base or a LIKE without ESCAPE is
  // judged by its other parts.
  auto opt = [&](const parser::ExprBox& b) { return !b || is_constant_expr(*b, extensions); };
  return std::visit(
      [&](const auto& n) -> bool {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Expr::Literal>) {
          return true;
        } else if constexpr (std::is_same_v<T, Expr::Between>) {
          return opt(n.lhs) && opt(n.start) && opt(n.end);
        } else if constexpr (std::is_same_v<T, Expr::Binary>) {
          return opt(n.lhs) && opt(n.rhs);
        } else if constexpr (std::is_same_v<T, Expr::Case>) {
          if (!opt(n.base) || !opt(n.else_expr)) return false;
          for (auto& [w, t] : n.when_then_pairs) {
            if (!is_constant_expr(w, extensions) || !is_constant_expr(t, extensions)) return false;
          }
          return true;
        } else if constexpr (std::is_same_v<T, Expr::Cast> || std::is_same_v<T, Expr::Collate> ||
                             std::is_same_v<T, Expr::IsNull> || std::is_same_v<T, Expr::NotNull> ||
                             std::is_same_v<T, Expr::Unary>) {
          return opt(n.expr);
        } else if constexpr (std::is_same_v<T, Expr::InList>) {
          // With a missing or empty list the left side alone decides.
          return opt(n.lhs) && (!n.rhs || all(*n.rhs));
        } else if constexpr (std::is_same_v<T, Expr::Like>) {
          return opt(n.lhs) && opt(n.rhs) && opt(n.escape);
        } else if constexpr (std::is_same_v<T, Expr::Parenthesized>) {
          return all(n.exprs);
        } else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
          const std::size_t argc = n.args ? n.args->size() : 0;
          auto f = lookup_function(extensions, function_name_for_lookup(n.name.text), n.name.text, argc);
          // An extension's function is refused even if it is deterministic. For built-ins the
          // arguments decide next: abs(-5) can be constant, while abs(x) over a column cannot.
          if (!f || f->agg() || f->external() || !f->is_deterministic()) return false;
          return !n.args || all(*n.args);
        } else {
          // Names (bound or not: translation refuses an unbound one) read a row, never a constant.
          return false;
        }
      },
      e.v);
}

}  // namespace quorl::core
