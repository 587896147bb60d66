// Deep copies of plans and their parts. A plan owns its expressions and sub-plans, so a second reference
// to a common table expression, or a table reference copied into a subquery's outer references, needs a
// copy of its own: the copy shares only schema objects (tables, indexes) with its source.
#pragma once

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

Plan copy_plan(const Plan& p);
SelectPlan copy_select_plan(const SelectPlan& p);
// A table value whose FROM-clause subquery (if it is one) gets its own copy of the plan.
Table copy_table(const Table& t);
JoinedTable copy_joined_table(const JoinedTable& t);
// A copy that shares t's subquery plan (if it has one) instead of copying it: for a reference inside a
// definition that is itself only ever read through a deep copy (a CTE's body naming an earlier CTE).
JoinedTable share_joined_table(const JoinedTable& t);
TableReferences copy_table_references(const TableReferences& t);
AccessOperation copy_access_operation(const AccessOperation& op);
std::vector<OrderByItem> copy_order_by(const std::vector<OrderByItem>& items);
std::vector<ResultSetColumn> copy_result_columns(const std::vector<ResultSetColumn>& cols);
std::vector<WhereTerm> copy_where_terms(const std::vector<WhereTerm>& terms);

}  // namespace quorl::core
