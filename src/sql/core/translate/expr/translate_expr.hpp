// Expression translation: the instructions that leave a bound expression's value in a chosen register.
// Constant subexpressions outside conditional code are recorded as constant spans, which the program's
// epilogue moves to the part that runs once per execution; an expression already held in a register
// (an aggregate's accumulator, a GROUP BY column) is copied from there. After an expression the builder's
// collation context holds the collation it carries into a comparison (see comparison_traits.hpp).
#pragma once

#include <cstddef>

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

using vdbe::ProgramBuilder;

EngineResult<std::size_t> translate_expr(ProgramBuilder& b, const TableReferences* refs, const Expr& e,
                                         std::size_t target, const ExprEnv& env);

// As translate_expr, but nothing it emits is hoisted: for code that runs only when control reaches it.
EngineResult<std::size_t> translate_expr_no_constant_opt(ProgramBuilder& b, const TableReferences* refs,
                                                         const Expr& e, std::size_t target, const ExprEnv& env);

}  // namespace quorl::core
