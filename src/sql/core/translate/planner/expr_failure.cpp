/*
 * Asks of each node in an expression, on its own, whether its kind can raise an error; one yes
 * decides for the whole expression, and a list of result columns is asked column by column.
 */
#include "sql/core/translate/planner/expr_failure.hpp"

#include "sql/core/translate/planner/expr_walk.hpp"

namespace quorl::core {

namespace {

// The subquery forms must count here themselves, since the walk never enters their bodies to look.
bool node_may_fail(const parser::Expr& n) {
  using parser::Expr;
  if (n.is<Expr::FunctionCall>() || n.is<Expr::FunctionCallStar>() || n.is<Expr::Exists>() ||
      n.is<Expr::InSelect>() || n.is<Expr::InTable>() || n.is<Expr::Subquery>() || n.is<Expr::Like>() ||
      n.is<Expr::Raise>()) {
    return true;
  }
  // So a || b counts as able to fail, while a + b does not.
  if (const auto* binary = std::get_if<Expr::Binary>(&n.v)) {
    return binary->op == parser::Operator::ArrowRight || binary->op == parser::Operator::ArrowRightShift ||
           binary->op == parser::Operator::Concat;
  }
  return false;
}

}  // namespace

bool expr_may_fail(const parser::Expr& e) {
  bool found = false;
  // A walk that fails (a tree too deep) is answered carefully: the expression may fail.
  auto status = visit_expr(e, [&](const parser::Expr& n) -> EngineStatus {
    found = found || node_may_fail(n);
    return meridra::common::Unit{};
  });
  return found || !status.ok();
}

bool result_columns_may_fail(const std::vector<parser::SelectColumn>& columns) {
  for (const parser::SelectColumn& c : columns) {
    const auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&c.v);
    if (e && expr_may_fail(e->expr)) return true;
  }
  return false;
}

}  // namespace quorl::core
