// Function calls as values: the called function resolved (built-in, else an extension's), the argument
// count checked for the built-ins of fixed arity, and either one Function instruction over consecutive
// argument registers or, for coalesce, ifnull, iif and likelihood, inline code that evaluates only what
// the result needs.
#pragma once

#include <cstddef>
#include <functional>

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Translates a subexpression into a register; `hoist` false keeps its code in place.
using ArgTranslate = std::function<EngineResult<std::size_t>(const Expr&, std::size_t, bool)>;

EngineStatus translate_function_call(vdbe::ProgramBuilder& b, const TableReferences* refs,
                                     const Expr::FunctionCall& call, std::size_t target, const ExprEnv& env,
                                     const ArgTranslate& sub);

}  // namespace quorl::core
