// The literal arguments of a table-valued function call in FROM, as the extension values handed to the
// module's create.
#pragma once

#include <vector>

#include "sql/core/abi/ext_value.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// One extension value per expression: numeric literals as Float (with a ".") or Integer, string literals
// as Text exactly as written (quotes included), blob literals as the bytes of their stored text, every
// other expression as Null. A numeric literal that is not a plain decimal takes the value the engine's
// literal reader gives it (Null when it has none).
ExtValueList literal_args_to_ext_values(const std::vector<parser::Expr>& expressions);
// The value of one such expression.
ExtValue literal_arg_to_ext_value(const parser::Expr& expression);

}  // namespace quorl::core
