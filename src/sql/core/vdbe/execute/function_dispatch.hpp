// The bodies the Function instruction dispatches to, one entry per function kind. Each reads its
// arguments from the call and returns the result value (none: leave the destination as it is).
#pragma once

#include <optional>

#include "sql/core/error.hpp"
#include "sql/core/vdbe/execute/function_call.hpp"
#include "sql/core/vdbe/program.hpp"

namespace quorl::core::vdbe::exec {

// The scalar functions. `use_cache` is the instruction's constant-pattern flag (constant_mask > 0): LIKE,
// GLOB and REGEXP then keep their compiled patterns in the program state.
EngineResult<std::optional<Value>> call_scalar(ScalarFunc f, const FunctionCall& call, const Program& program,
                                               ProgramState& s, bool use_cache);

EngineResult<Value> call_math(MathFunc f, const FunctionCall& call);

// An extension's scalar entry point, with the arguments converted for the extension interface.
EngineResult<Value> call_external(const ExternalFunc& f, const FunctionCall& call);

}  // namespace quorl::core::vdbe::exec
