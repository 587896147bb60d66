// The shortcut of SELECT count(*) FROM t: the count is read off the table's b-tree instead of a loop over
// its rows.
#pragma once

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// True for a plan whose one result is a plain count(*) of one b-tree table with no WHERE, GROUP BY or
// OFFSET, delivered as the statement's own result row.
bool is_simple_count(const SelectPlan& plan);

}  // namespace quorl::core
