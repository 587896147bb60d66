// Aggregate collection: every aggregate call in a SELECT's result columns, HAVING and ORDER BY is entered
// once into the SELECT's aggregate list (a repeat is found by structural equivalence), and each expression
// learns which entries it uses as an AggregateMask. Code generation keeps one accumulator per entry.
#pragma once

#include <vector>

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

EngineResult<AggregateMask> collect_expr_aggregates(const Expr& e, std::vector<Aggregate>& aggregates);

// InternalError "args missing for external aggregate".
EngineError external_aggregate_args_error();

// "DISTINCT aggregate functions must have exactly one argument".
EngineError distinct_aggregate_arity_error();

// The normalised name of a function call (one pair of quotes removed, lower case).
std::string function_name_for_lookup(std::string_view written);

}  // namespace quorl::core
