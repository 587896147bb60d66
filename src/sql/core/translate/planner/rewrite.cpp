#include "sql/core/translate/planner/rewrite.hpp"

#include <string>

#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using parser::Expr;
using parser::Operator;

Expr binary(Expr l, Operator op, Expr r) { return Expr{Expr::Binary{parser::box(std::move(l)), op, parser::box(std::move(r))}}; }

}  // namespace

EngineStatus rewrite_expr(Expr& node, std::size_t& next_parameter) {
  if (auto* v = std::get_if<Expr::Variable>(&node.v)) {
    if (v->text.empty()) v->text = std::to_string(next_parameter++);
    return meridra::common::Unit{};
  }
  if (auto* id = std::get_if<Expr::Id>(&node.v)) {
    if (equals_ignore_ascii_case(id->id.text, "true")) node = Expr::literal(parser::Literal::Kind::Numeric, "1");
    else if (equals_ignore_ascii_case(id->id.text, "false")) node = Expr::literal(parser::Literal::Kind::Numeric, "0");
    return meridra::common::Unit{};
  }
  if (auto* b = std::get_if<Expr::Between>(&node.v)) {
    Expr lhs_copy = parser::copy_expr(*b->lhs);
    Expr lhs = std::move(*b->lhs);
    Expr start = std::move(*b->start);
    Expr end = std::move(*b->end);
    if (b->negated) {
      node = binary(binary(std::move(start), Operator::Greater, std::move(lhs_copy)), Operator::Or,
                    binary(std::move(lhs), Operator::Greater, std::move(end)));
    } else {
      node = binary(binary(std::move(start), Operator::LessEquals, std::move(lhs_copy)), Operator::And,
                    binary(std::move(lhs), Operator::LessEquals, std::move(end)));
    }
  }
  return meridra::common::Unit{};
}

EngineStatus rewrite_tree(Expr& e, std::size_t& next_parameter) {
  return visit_expr_mut(e, [&](Expr& n) { return rewrite_expr(n, next_parameter); });
}

}  // namespace quorl::core
