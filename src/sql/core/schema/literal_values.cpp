#include "sql/core/schema/literal_values.hpp"

#include <string>

#include "common/numbers.hpp"
#include "sql/core/types/numeric_literal.hpp"

namespace quorl::core {

namespace {

const parser::Literal* numeric_literal(const parser::Expr& e) {
  auto* lit = std::get_if<parser::Expr::Literal>(&e.v);
  return lit && lit->literal.kind == parser::Literal::Kind::Numeric ? &lit->literal : nullptr;
}

ExtValue to_ext(const Value& v) {
  if (v.is_integer()) return ExtValue::integer(v.as_integer());
  if (v.is_float()) return ExtValue::real(v.as_float());
  return ExtValue::null();
}

ExtValue numeric_arg(const std::string& text) {
  if (text.find('.') != std::string::npos) {
    if (auto d = meridra::common::parse_double(text)) return ExtValue::real(*d);
  } else if (auto i = meridra::common::parse_int64(text)) {
    return ExtValue::integer(*i);
  }
  // Exponents, hexadecimal, "_" separators, overflow: the engine's general reading of the literal.
  EngineResult<Value> v = parse_numeric_literal(text);
  return v.ok() ? to_ext(*v) : ExtValue::null();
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

std::vector<ExtValue> literal_args_to_ext_values(const std::vector<parser::Expr>& expressions) {
  std::vector<ExtValue> out;
  out.reserve(expressions.size());
  for (const parser::Expr& e : expressions) {
    auto* lit = std::get_if<parser::Expr::Literal>(&e.v);
    if (!lit) {
      out.push_back(ExtValue::null());
      continue;
    }
    switch (lit->literal.kind) {
      case parser::Literal::Kind::Numeric: out.push_back(numeric_arg(lit->literal.text)); break;
      case parser::Literal::Kind::String: out.push_back(ExtValue::from_text(lit->literal.text)); break;
      case parser::Literal::Kind::Blob:
        out.push_back(ExtValue::from_blob(std::vector<std::uint8_t>(lit->literal.text.begin(), lit->literal.text.end())));
        break;
      default: out.push_back(ExtValue::null()); break;
    }
  }
  return out;
}

}  // namespace quorl::core
