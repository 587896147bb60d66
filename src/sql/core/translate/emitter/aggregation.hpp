// Aggregates: the per-row step (arguments evaluated, a repeated value of a DISTINCT aggregate skipped,
// AggStep into the accumulator) and, for a query without GROUP BY, the finish after the loops (AggFinal of
// every accumulator and the one result row).
#pragma once

#include <cstddef>
#include <optional>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// The argument-count rule of the aggregate; an error before anything is emitted.
EngineStatus check_aggregate_arguments(const Aggregate& agg, std::size_t argc);

// The AggStep function code of an aggregate (the two JSON array forms step alike, and the two object forms).
AggFunc aggregate_step_func(const Aggregate& agg);

// The collation min() and max() compare texts under: their argument's (an explicit COLLATE, else the
// column's); none for the other aggregates.
std::optional<Collation> aggregate_collation(const Aggregate& agg, const TableReferences* refs);

// The delimiter expression of group_concat or string_agg: a column reference or a string literal.
EngineResult<Expr> aggregate_delimiter(const Aggregate& agg);

EngineStatus emit_aggregate_step(ProgramBuilder& b, const TableReferences* refs, const Aggregate& agg,
                                 std::size_t acc_reg, const ExprEnv& env);

void emit_distinct_aggregate_check(ProgramBuilder& b, const Aggregate& agg, std::size_t value_reg);

// After the loop of an aggregate query without GROUP BY: the aggregates finished, the other columns
// computed when no row came, and the one result row.
EngineStatus emit_ungrouped_aggregation(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);

// Without GROUP BY, the values read from a row (the result columns without aggregates and the bare
// columns) are computed on the first row only: their registers, and the flag that the first row came.
void init_first_row_columns(ProgramBuilder& b, EmitContext& ctx, const SelectPlan& plan);

// The result columns without aggregates into their result registers, and the bare columns into theirs
// (computed where control reaches them).
EngineStatus emit_plain_columns(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);

}  // namespace quorl::core
