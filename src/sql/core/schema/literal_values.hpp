// Values of literal expressions where no program evaluates them: PRAGMA arguments written as signed
// numbers.
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// A numeric literal, optionally under a unary + or -; anything else is InvalidArgument
// "signed-number must follow the format: ([+|-] numeric-literal)".
EngineResult<Value> parse_signed_number(const parser::Expr& expression);

}  // namespace quorl::core
