// The plan of a SELECT that stands inside an expression of a query (EXISTS, a scalar subquery, lhs IN
// (SELECT ...)): the tables of the query around it (and of the queries around that) are its outer
// references, a compound is read as SELECT * FROM (compound), and the plan is optimized. Subquery code
// generation plans each such SELECT where it emits it; the access-path choice plans a copy first, to learn
// what an IN subquery's values compare under before it seeks a table by them.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/plan/table_reference_counter.hpp"

namespace quorl::core {

// `counter` numbers the subquery's own tables; it has passed every number the enclosing tables hold.
// After: the counter has passed the subquery's tables too, whether or not planning succeeded.
EngineResult<SelectPlan> plan_expression_select(const Schema& schema, const ExtensionLookup* extensions,
                                                TableReferenceCounter& counter, const TableReferences& enclosing,
                                                const parser::Select& select);

}  // namespace quorl::core
