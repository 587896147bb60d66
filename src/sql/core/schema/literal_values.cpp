/*
 * Computes values straight from the expression tree. parse_signed_number reports whatever it does
 * not accept as an error, while constant_default_value answers none and leaves the expression to
 * its caller. The second uses the first for signed numbers and turns its errors into none.
 */
#include "sql/core/schema/literal_values.hpp"

#include <string>

#include "sql/core/types/ascii.hpp"
#include "sql/core/types/numeric_literal.hpp"

namespace quorl::core {

namespace {

const parser::Literal* numeric_literal(const parser::Expr& e) {
  auto* lit = std::get_if<parser::Expr::Literal>(&e.v);
  return lit && lit->literal.kind == parser::Literal::Kind::Numeric ? &lit->literal : nullptr;
}

std::optional<Value> blob_literal(std::string_view hex) {
  Blob out;
  // Two digits make one byte: 4a gives 4 * 16 + 10 = 74. One pair with a negative digit value
  // rejects the whole literal.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = hex_digit_value(hex[i]);
    const int lo = hex_digit_value(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return Value::blob(std::move(out));
}

}  // namespace

EngineResult<Value> parse_signed_number(const parser::Expr& expression) {
  if (const parser::Literal* lit = numeric_literal(expression)) return parse_numeric_literal(lit->text);
  if (auto* unary = std::get_if<parser::Expr::Unary>(&expression.v); unary && unary->expr) {
    if (const parser::Literal* lit = numeric_literal(*unary->expr)) {
      if (unary->op == parser::UnaryOperator::Positive) return parse_numeric_literal(lit->text);
      // The sign is put before the digits and parsed with them, instead of negating a parsed
      // value: the digits of -9223372036854775808 alone are beyond the 64-bit integer range.
      if (unary->op == parser::UnaryOperator::Negative) return parse_numeric_literal("-" + lit->text);
    }
  }
  return meridra::common::Err{
      EngineError::invalid_argument("signed-number must follow the format: ([+|-] numeric-literal)")};
}

std::optional<Value> constant_default_value(const parser::Expr& expression) {
  // A constant in parentheses is that constant.
  if (auto* p = std::get_if<parser::Expr::Parenthesized>(&expression.v)) {
    // Calls itself, so nested parentheses such as ((5)) work too; a list of several expressions is
    // not a constant.
    return p->exprs.size() == 1 ? constant_default_value(p->exprs.front()) : std::nullopt;
  }
  // TRUE and FALSE are looked for among the identifiers here, since they have no literal kind of
  // their own in the switch below; another identifier is no constant.
  if (auto* id = std::get_if<parser::Expr::Id>(&expression.v)) {
    if (equals_ignore_ascii_case(id->id.text, "true")) return Value::integer(1);
    if (equals_ignore_ascii_case(id->id.text, "false")) return Value::integer(0);
    return std::nullopt;
  }
  if (expression.is<parser::Expr::Unary>()) {
    auto number = parse_signed_number(expression);
    return number.ok() ? std::optional<Value>(std::move(*number)) : std::nullopt;
  }
  auto* lit = std::get_if<parser::Expr::Literal>(&expression.v);
  if (!lit) return std::nullopt;
  switch (lit->literal.kind) {
    case parser::Literal::Kind::Numeric: {
      auto number = parse_numeric_literal(lit->literal.text);
      return number.ok() ? std::optional<Value>(std::move(*number)) : std::nullopt;
    }
    case parser::Literal::Kind::String: {
      auto bytes = parser::collect_unquoted_bytes(parser::unquote(lit->literal.text));
      return Value::text(std::string(bytes.begin(), bytes.end()));
    }
    case parser::Literal::Kind::Blob: return blob_literal(lit->literal.text);
    case parser::Literal::Kind::Null: return Value::null();
    default: return std::nullopt;
  }
}

}  // namespace quorl::core
