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

// The bare name a sort term is written as (`k`, `k COLLATE nocase`, `(k)`), null for any other term. In
// the ORDER BY of a simple SELECT such a name is a result column's alias before it is a column of the
// FROM tables; GROUP BY and any larger term (`k + 0`) take the FROM tables' columns first.
const Expr* bare_sort_name(const Expr& term);
Expr* bare_sort_name(Expr& term);

// The first result column whose AS name (ASCII case ignored) a simple SELECT's ORDER BY term is written
// as, its bare name replaced by a copy of that column's expression (a COLLATE around it stays); any
// other term is left as it is, to be bound as an expression.
void resolve_result_column_alias(Expr& term, const std::vector<ResultSetColumn>& result_columns);

// The ordinal text rule: an optional "+", then decimal digits only, within 64 bits.
EngineResult<std::uint64_t> parse_ordinal_text(std::string_view text);

}  // namespace quorl::core
