// Subqueries compiled into the statement's own program: FROM-clause subqueries (and views and CTEs) run
// as coroutines whose rows the outer loop pulls; scalar and EXISTS subqueries run as coroutines of which
// the first row is taken; lhs IN (SELECT ...) fills an ephemeral index that is then probed. A subquery
// that reads no column of an enclosing query runs once per execution (Once), a correlated one each time.
// The expression subqueries are declared in expr/expression_subquery.hpp and defined here.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/expr/expression_subquery.hpp"

namespace quorl::core {

// Emits a SELECT whose destination is a pending coroutine; returns its first result register. `outer` is
// the environment of the enclosing query, `probe` notes reads of enclosing tables.
EngineResult<std::size_t> emit_subquery(ProgramBuilder& b, SelectPlan& plan, const Schema& schema,
                                        const ExtensionLookup* extensions, const ExprEnv* outer = nullptr,
                                        CorrelationProbe* probe = nullptr);

EngineStatus emit_from_clause_subqueries(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs);

}  // namespace quorl::core
