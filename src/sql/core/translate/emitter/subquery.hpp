// Subqueries compiled into the statement's own program: FROM-clause subqueries (and views and CTEs) run
// as coroutines whose rows the outer loop pulls; scalar and EXISTS subqueries run as coroutines of which
// the first row is taken; lhs IN (SELECT ...) fills an ephemeral index that is then probed. A subquery
// that reads no column of an enclosing query runs once per execution (Once), a correlated one each time.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/expr/comparison_traits.hpp"

namespace quorl::core {

struct PlannedSubquery {
  SelectPlan plan;
  bool correlated = false;          // it reads an enclosing table itself
  std::set<std::size_t> enclosing;  // the tables that enclose it (TableReferenceId values)
};

// Emits a SELECT whose destination is a pending coroutine; returns its first result register. `outer` is
// the environment of the enclosing query, `probe` notes reads of enclosing tables.
EngineResult<std::size_t> emit_subquery(ProgramBuilder& b, SelectPlan& plan, const Schema& schema,
                                        const ExtensionLookup* extensions, const ExprEnv* outer = nullptr,
                                        CorrelationProbe* probe = nullptr);

EngineStatus emit_from_clause_subqueries(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs);

EngineResult<PlannedSubquery> plan_expression_subquery(ProgramBuilder& b, const ExprEnv& env,
                                                       const TableReferences& enclosing, const parser::Select& select);

EngineStatus emit_expression_subquery(ProgramBuilder& b, const ExprEnv& env, PlannedSubquery planned, bool exists,
                                      std::size_t target);

// `lhs IN (subquery)`: the left value (in register `lhs`) is compared with the subquery's values under the
// comparison's affinity and collation, made from the left operand's (given) and the subquery column's.
EngineStatus emit_in_subquery(ProgramBuilder& b, const ExprEnv& env, PlannedSubquery planned, std::size_t lhs,
                              std::size_t target, bool negated, Affinity lhs_affinity, ExprCollation lhs_collation);

}  // namespace quorl::core
