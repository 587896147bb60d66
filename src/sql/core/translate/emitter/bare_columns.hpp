// Bare columns of an aggregate query: the columns of the query's own tables that it reads outside its
// aggregate calls once the rows are consumed: in a result column that also holds an aggregate
// (a + max(a)), and for groups in HAVING and ORDER BY. By then the loop's cursors have moved past the
// rows (or onto the next group's), so each such column takes its value from a row of its group while the
// loop is on it: the first row, as the result columns without aggregates do. A subquery there may read
// any column of the tables it names, so those tables' columns (and rowids) are all taken.
#pragma once

#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// The bare columns of the plan, each once (as Column or RowId expressions), leaving out those equivalent
// to a GROUP BY expression (the group's key holds them). Empty for a query that is neither grouped nor
// aggregate.
EngineResult<std::vector<Expr>> collect_bare_columns(const SelectPlan& plan, const Schema& schema);

}  // namespace quorl::core
