// A SELECT inside a trigger body: the body may hold one only in the form SELECT RAISE(...), whose RAISE
// (expr/raise.hpp) then runs with NEW and OLD read from the row's registers.
#pragma once

#include <string_view>

#include "sql/core/translate/trigger/row_references.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// The checks a trigger-body SELECT must pass, without emitting anything: it is SELECT RAISE(...), the
// RAISE kind is not REPLACE and its message is a literal. CREATE TRIGGER runs them too, so a body the
// writes could never compile is refused when the trigger is created.
EngineStatus check_trigger_select(const parser::Select& select, std::string_view trigger_name);

// Checks that `select` is SELECT RAISE(...) and emits its RAISE with NEW and OLD rewritten.
EngineStatus validate_trigger_select(vdbe::ProgramBuilder& b, const parser::Select& select, const RowReferences& refs,
                                     std::string_view trigger_name);

}  // namespace quorl::core
