// Values of literal expressions where no program evaluates them: PRAGMA arguments written as signed
// numbers, and the literal arguments of table-valued functions.
#pragma once

#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/ext/ext_value.hpp"
#include "sql/core/types/value.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// A numeric literal, optionally under a unary + or -; anything else is InvalidArgument
// "signed-number must follow the format: ([+|-] numeric-literal)".
EngineResult<Value> parse_signed_number(const parser::Expr& expression);

// One extension value per expression: numeric literals as Float (with a ".") or Integer, string literals
// as Text exactly as written (quotes included), blob literals as the bytes of their stored text, every
// other expression as Null. A numeric literal that is not a plain decimal takes the value the engine's
// literal reader gives it (Null when it has none).
std::vector<ExtValue> literal_args_to_ext_values(const std::vector<parser::Expr>& expressions);

}  // namespace quorl::core
