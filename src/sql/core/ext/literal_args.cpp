/*
 * Turns parsed argument expressions into ExtValues, one for each expression and in the same order.
 * The literal kind decides the conversion, and only numbers need parsing: a plain decimal parser
 * is tried first, then the engine's general literal reader. Nothing here reports an error, so
 * whatever has no literal value becomes Null.
 */
#include "sql/core/ext/literal_args.hpp"

#include <string>

#include "common/numbers.hpp"
#include "sql/core/types/numeric_literal.hpp"

namespace quorl::core {

namespace {

ExtValue numeric_arg(const std::string& text) {
  // The "." alone picks the parser: "42" is tried as an int64 and "2.5" as a double. When the
  // chosen parser refuses, as for "1e3", control falls through to the general reader below.
  if (text.find('.') != std::string::npos) {
    if (auto d = meridra::common::parse_double(text)) return ExtValue::real(*d);
  } else if (auto i = meridra::common::parse_int64(text)) {
    return ExtValue::integer(*i);
  }
  // Exponents, hexadecimal, "_" separators, overflow: the engine's general reading of the literal.
  EngineResult<Value> v = parse_numeric_literal(text);
  if (!v.ok()) return ExtValue::null();
  if (v->is_integer()) return ExtValue::integer(v->as_integer());
  if (v->is_float()) return ExtValue::real(v->as_float());
  return ExtValue::null();
}

}  // namespace

ExtValue literal_arg_to_ext_value(const parser::Expr& e) {
  auto* lit = std::get_if<parser::Expr::Literal>(&e.v);
  if (!lit) return ExtValue::null();
  const std::string& text = lit->literal.text;
  switch (lit->literal.kind) {
    case parser::Literal::Kind::Numeric: return numeric_arg(text);
    case parser::Literal::Kind::String: return ExtValue::from_text(text);
    case parser::Literal::Kind::Blob:
      return ExtValue::from_blob(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    default: return ExtValue::null();
  }
}

ExtValueList literal_args_to_ext_values(const std::vector<parser::Expr>& expressions) {
  ExtValueList out;
  out.reserve(expressions.size());
  for (const parser::Expr& e : expressions) out.push_back(literal_arg_to_ext_value(e));
  return out;
}

}  // namespace quorl::core
