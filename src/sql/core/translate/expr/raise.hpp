// RAISE inside a trigger body: RAISE(IGNORE) abandons the current row (the rest of the trigger, of the
// row's processing and its later triggers); RAISE(ROLLBACK | ABORT | FAIL, 'message') stops the statement
// with the message. RAISE is valid only while a trigger's body is being compiled.
#pragma once

#include <cstddef>
#include <string>

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Emits the RAISE; the expression's value (NULL when execution goes on) lands in `target`.
EngineResult<std::size_t> translate_raise(vdbe::ProgramBuilder& b, parser::ResolveType kind,
                                          const parser::Expr* message, std::size_t target);

// The text a RAISE stops the statement with, without emitting anything: empty for RAISE(IGNORE); REPLACE
// is refused, and so is a message that is not a literal (a name reads as its text).
EngineResult<std::string> raise_message(parser::ResolveType kind, const parser::Expr* message);

}  // namespace quorl::core
