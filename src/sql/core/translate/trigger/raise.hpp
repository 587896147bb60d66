// RAISE inside a trigger body: RAISE(IGNORE) abandons the current row (the rest of the trigger, of the
// row's processing and its later triggers); RAISE(ROLLBACK | ABORT | FAIL, 'message') stops the statement
// with the message. A trigger body may hold a SELECT only in the form SELECT RAISE(...).
#pragma once

#include <cstddef>
#include <string_view>

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/trigger/row_references.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Emits the RAISE; the expression's value (NULL when execution goes on) lands in `target`.
EngineResult<std::size_t> translate_raise(vdbe::ProgramBuilder& b, parser::ResolveType kind,
                                          const parser::Expr* message, std::size_t target);

// The checks a trigger-body SELECT must pass, without emitting anything: it is SELECT RAISE(...), the
// RAISE kind is not REPLACE and its message is a literal. CREATE TRIGGER runs them too, so a body the
// writes could never compile is refused when the trigger is created.
EngineStatus check_trigger_select(const parser::Select& select, std::string_view trigger_name);

// Checks that `select` is SELECT RAISE(...) and emits its RAISE with NEW and OLD rewritten.
EngineStatus validate_trigger_select(vdbe::ProgramBuilder& b, const parser::Select& select, const RowReferences& refs,
                                     std::string_view trigger_name);

}  // namespace quorl::core
