// Aggregate collection: every aggregate call in a SELECT's result columns, HAVING and ORDER BY is entered
// once into the SELECT's aggregate list (a repeat is found by structural equivalence), and each expression
// learns which entries it uses as an AggregateMask. Code generation keeps one accumulator per entry.
#pragma once

#include <vector>

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

EngineResult<AggregateMask> collect_expr_aggregates(const Expr& e, std::vector<Aggregate>& aggregates);

// Enters the aggregate call `call` as the next entry of `aggregates` (its function, the arguments it runs
// on, a copy of the call for matching repeats, DISTINCT or not) and gives that entry's position.
std::size_t add_aggregate(std::vector<Aggregate>& aggregates, AggFunc func, ExprList args, const Expr& call,
                          bool distinct);

// The arguments of a call written without any, count(*) or count(): the one literal 1.
ExprList star_call_arguments();

// InternalError "args missing for external aggregate".
EngineError external_aggregate_args_error();

// "DISTINCT aggregate functions must have exactly one argument".
EngineError distinct_aggregate_arity_error();

// The normalised name of a function call (one pair of quotes removed, lower case).
std::string function_name_for_lookup(std::string_view written);

}  // namespace quorl::core
