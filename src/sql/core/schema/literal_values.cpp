#include "sql/core/schema/literal_values.hpp"

#include <string>

#include "sql/core/types/numeric_literal.hpp"

namespace quorl::core {

namespace {

const parser::Literal* numeric_literal(const parser::Expr& e) {
  auto* lit = std::get_if<parser::Expr::Literal>(&e.v);
  return lit && lit->literal.kind == parser::Literal::Kind::Numeric ? &lit->literal : nullptr;
}

}  // namespace

EngineResult<Value> parse_signed_number(const parser::Expr& expression) {
  if (const parser::Literal* lit = numeric_literal(expression)) return parse_numeric_literal(lit->text);
  if (auto* unary = std::get_if<parser::Expr::Unary>(&expression.v); unary && unary->expr) {
    if (const parser::Literal* lit = numeric_literal(*unary->expr)) {
      if (unary->op == parser::UnaryOperator::Positive) return parse_numeric_literal(lit->text);
      if (unary->op == parser::UnaryOperator::Negative) return parse_numeric_literal("-" + lit->text);
    }
  }
  return meridra::common::Err{
      EngineError::invalid_argument("signed-number must follow the format: ([+|-] numeric-literal)")};
}

}  // namespace quorl::core
