// ORDER BY and GROUP BY terms that name result columns by position (ORDER BY 2), and the ORDER BY of a
// compound SELECT, whose terms must name a result column by position or by name.
#pragma once

#include <vector>

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// Every term becomes (the 1-based position as a numeric literal, its direction); NULLS placement is
// already refused by the caller.
EngineResult<std::vector<OrderByItem>> resolve_order_by_terms(std::vector<parser::SortedColumn> terms,
                                                              const SelectPlan& first_arm);

// A numeric literal naming a result position is replaced by a copy of that result column's expression.
EngineStatus resolve_result_column_ordinal(Expr& e, const std::vector<ResultSetColumn>& result_columns);

// The ordinal text rule: an optional "+", then decimal digits only, within 64 bits.
EngineResult<std::uint64_t> parse_ordinal_text(std::string_view text);

}  // namespace quorl::core
