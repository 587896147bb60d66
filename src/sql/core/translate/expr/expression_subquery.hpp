// The subqueries an expression may hold (EXISTS, a scalar subquery, lhs IN (SELECT ...)) as expression
// translation sees them. A subquery is a whole SELECT, so these are defined with the SELECT emitter
// (emitter/subquery.cpp): an expression holding a SELECT is one of the two places where translation
// recurses into a stage above the caller's (the other is a trigger's body), and the declaration stands
// here so that the expression stage never includes the emitter.
#pragma once

#include <cstddef>
#include <set>

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

using vdbe::ProgramBuilder;

struct PlannedSubquery {
  SelectPlan plan;
  bool correlated = false;          // it reads an enclosing table itself
  std::set<std::size_t> enclosing;  // the tables that enclose it (TableReferenceId values)
};

EngineResult<PlannedSubquery> plan_expression_subquery(ProgramBuilder& b, const ExprEnv& env,
                                                       const TableReferences& enclosing, const parser::Select& select);

EngineStatus emit_expression_subquery(ProgramBuilder& b, const ExprEnv& env, PlannedSubquery planned, bool exists,
                                      std::size_t target);

// `lhs IN (subquery)`: the left value (in register `lhs`) is compared with the subquery's values under the
// comparison's affinity and collation, made from the left operand's (given) and the subquery column's.
EngineStatus emit_in_subquery(ProgramBuilder& b, const ExprEnv& env, PlannedSubquery planned, std::size_t lhs,
                              std::size_t target, bool negated, Affinity lhs_affinity, ExprCollation lhs_collation);

// The values of `lhs IN (select)` that a seek by them visits, into the ephemeral index `cursor` (one column,
// named `index_name`, ordered by the collation the term compares under): each value the subquery gives,
// converted under `affinity` (the term's), once however often it comes (the index answers repeats), NULLs
// left out (they equal nothing). Opens the index itself. The values are made once per run of the
// statement, or each time this code is reached when the subquery reads a table of `enclosing` or of a
// query around it.
EngineStatus emit_in_subquery_values(ProgramBuilder& b, const ExprEnv& env, const TableReferences& enclosing,
                                     const parser::Select& select, std::size_t cursor, const std::string& index_name,
                                     Affinity affinity);

}  // namespace quorl::core
