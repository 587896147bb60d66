// Condition translation: an expression whose truth decides where control goes (WHERE, ON and HAVING
// terms) becomes conditional jumps: AND and OR short-circuit, IS NULL / NOT NULL and IN lists jump
// directly, anything else is evaluated and tested. NULL counts as false.
#pragma once

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

struct ConditionMetadata {
  // true: jump to jump_target_when_true when the condition holds, else fall through (or jump to false).
  // false: jump to jump_target_when_false when it is false or NULL, else fall through (or jump to true).
  bool jump_if_condition_is_true = false;
  BranchOffset jump_target_when_true;
  BranchOffset jump_target_when_false;
};

EngineStatus translate_condition_expr(vdbe::ProgramBuilder& b, const TableReferences* refs, const Expr& e,
                                      ConditionMetadata m, const ExprEnv& env);

// One conditional jump on a register holding a truth value.
void emit_cond_jump(vdbe::ProgramBuilder& b, ConditionMetadata m, std::size_t reg);

}  // namespace quorl::core
