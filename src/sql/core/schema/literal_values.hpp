// Values of literal expressions where no program evaluates them: PRAGMA arguments written as signed
// numbers, and the constant DEFAULT a row stored before its column was added reads.
#pragma once

#include <optional>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// A numeric literal, optionally under a unary + or -; anything else is InvalidArgument
// "signed-number must follow the format: ([+|-] numeric-literal)".
EngineResult<Value> parse_signed_number(const parser::Expr& expression);

// The value of a DEFAULT that is a constant: a literal other than CURRENT_TIME, CURRENT_DATE and
// CURRENT_TIMESTAMP, a signed number, or TRUE or FALSE (the integers 1 and 0, as in any expression), each
// also in parentheses; none for anything else, which only a program can evaluate.
std::optional<Value> constant_default_value(const parser::Expr& expression);

}  // namespace quorl::core
