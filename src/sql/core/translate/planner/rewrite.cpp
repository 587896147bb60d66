#include "sql/core/translate/planner/rewrite.hpp"

#include <optional>
#include <string>

#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using parser::Expr;
using parser::Operator;

Expr binary(Expr l, Operator op, Expr r) {
  return Expr{Expr::Binary{parser::box(std::move(l)), op, parser::box(std::move(r))}};
}

Expr integer(const char* digits) { return Expr::literal(parser::Literal::Kind::Numeric, digits); }

// `x IS [NOT] TRUE|FALSE` is a truth test, not a comparison with 1 or 0: x IS TRUE holds exactly when
// WHERE x takes the row (3, '1abc' and x'31' are true; NULL is neither true nor false). As a CASE the
// condition is judged by the same reading WHERE uses, and the result is never NULL.
std::optional<Expr> truth_test(Expr::Binary& b) {
  if (b.op != Operator::Is && b.op != Operator::IsNot) return std::nullopt;
  auto wanted = boolean_identifier(*b.rhs);
  if (!wanted) return std::nullopt;
  Expr condition = *wanted ? std::move(*b.lhs) : Expr::unary(parser::UnaryOperator::Not, std::move(*b.lhs));
  const bool holds = b.op == Operator::Is;
  Expr::Case c;
  c.when_then_pairs.emplace_back(std::move(condition), integer(holds ? "1" : "0"));
  c.else_expr = parser::box(integer(holds ? "0" : "1"));
  return Expr{std::move(c)};
}

}  // namespace

std::optional<bool> boolean_identifier(const Expr& e) {
  auto* id = std::get_if<Expr::Id>(&e.v);
  if (!id) return std::nullopt;
  if (equals_ignore_ascii_case(id->id.text, "true")) return true;
  if (equals_ignore_ascii_case(id->id.text, "false")) return false;
  return std::nullopt;
}

EngineStatus rewrite_expr(Expr& node, std::size_t& next_parameter) {
  if (auto* v = std::get_if<Expr::Variable>(&node.v)) {
    if (v->text.empty()) v->text = std::to_string(next_parameter++);
    return meridra::common::Unit{};
  }
  if (auto truth = boolean_identifier(node)) {
    node = integer(*truth ? "1" : "0");
    return meridra::common::Unit{};
  }
  if (auto* b = std::get_if<Expr::Binary>(&node.v)) {
    if (auto test = truth_test(*b)) node = std::move(*test);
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

EngineResult<Expr> rewritten_copy(const Expr& e) {
  Expr copy = parser::copy_expr(e);
  // The text the schema keeps is read without a statement around it: any ? in it is numbered afresh.
  std::size_t next_parameter = 1;
  MERIDRA_CHECK(rewrite_tree(copy, next_parameter));
  return copy;
}

}  // namespace quorl::core
