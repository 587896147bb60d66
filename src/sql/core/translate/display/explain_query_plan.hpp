// EXPLAIN QUERY PLAN: the access plan of an optimized statement as a small tree, one line per table
// ("SCAN t", "SEARCH t USING INDEX i", "SEARCH t USING INTEGER PRIMARY KEY (rowid=?)"), plus the
// trailing sections of compound SELECT and UPDATE. Lines follow the FROM order.
#pragma once

#include <ostream>
#include <string>

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// Writes the plan; false when the sink failed (the output stops there).
bool explain_query_plan(const Plan& plan, std::ostream& out);
std::string explain_query_plan_text(const Plan& plan);

}  // namespace quorl::core
