// EXPLAIN QUERY PLAN's section on the IN (SELECT ...) subqueries a statement tests as expressions (an IN
// that a seek takes shows as that seek instead): for each, in the order the statement holds them, how the
// left value meets the subquery's values: looked up in the subquery's table ("SEARCH customers USING
// INTEGER PRIMARY KEY (rowid=?)", "SEARCH t USING INDEX t_x (x=?)") or in a list the subquery's reads
// build ("LIST: SCAN t").
#pragma once

#include <string>
#include <string_view>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// "IN SUBQUERY:" and a line for each such subquery of the optimized plan; empty when it holds none.
// `written_table`: the table an UPDATE or DELETE writes (empty for a query): what its SET and RETURNING
// read of a table it may write comes from a list built once, as the statement's code reads it.
std::string in_subqueries_plan_text(const Plan& plan, const Schema& schema, std::string_view written_table = {});

}  // namespace quorl::core
