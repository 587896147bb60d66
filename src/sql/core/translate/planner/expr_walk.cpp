#include "sql/core/translate/planner/expr_walk.hpp"

namespace quorl::core {

EngineError expr_too_deep_error() {
  return EngineError::parse("Expression tree is too large (maximum depth " + std::to_string(kMaxExprDepth) + ")");
}

bool expr_contains_subquery(const parser::Expr& e) {
  using parser::Expr;
  bool found = false;
  // A walk that fails (a tree too deep) is answered conservatively: a subquery may be there.
  auto status = visit_expr(e, [&](const Expr& n) -> EngineStatus {
    if (n.is<Expr::Exists>() || n.is<Expr::InSelect>() || n.is<Expr::Subquery>()) found = true;
    return meridra::common::Unit{};
  });
  return found || !status.ok();
}

}  // namespace quorl::core
