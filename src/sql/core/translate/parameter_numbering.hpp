// Parameters of a statement numbered once, in the order they are written: every anonymous "?" becomes
// "?N" with the number that position gives it (one more than the largest number so far; ?NNN and the
// first use of a name take numbers too), and every parameter is registered in that order, so the numbers
// do not depend on the order in which code generation meets the expressions (compound arms, subqueries,
// a BETWEEN whose operand is copied all agree).
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/vdbe/parameters.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineStatus number_statement_parameters(parser::ParsedStatement& stmt, vdbe::Parameters& parameters);

}  // namespace quorl::core
