// Which tables of a query the subqueries inside one of its expressions may read, judged from their text
// before they are planned (a subquery's names are bound only when it is emitted, so the column masks of
// the query's tables do not know them). The answer may hold a table that planning would not bind, never
// miss one that it would: a name that the subquery might resolve elsewhere is counted as a read.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// The FROM positions of the joined tables of `refs` read by the subqueries in `e` (EXISTS, IN (SELECT ...),
// scalar subqueries, at any depth). A qualified name reads the joined table of that identifier unless a
// FROM item of the subquery (or of one between) takes the identifier; a bare name reads every joined
// table declaring it (or, for rowid, oid and _rowid_, having a rowid) unless a table of those FROM clauses
// whose columns are known declares it. Empty when `e` holds no subquery.
EngineResult<TableBitSet> tables_read_by_subqueries(const Expr& e, const TableReferences& refs, const Schema& schema);

}  // namespace quorl::core
