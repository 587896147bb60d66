// `lhs [NOT] IN (SELECT col FROM t)` answered by looking the left value up in t itself, where the set would
// otherwise be built from every row of t at each evaluation (once per run of the statement, and again at
// every firing of a trigger): t's rowid when col is the rowid or its alias, else an index of t led by col
// whose order the comparison keeps (its collation, and an affinity that leaves the stored values as they
// compare). The subquery must give exactly the column's values: one table, no WHERE, grouping, LIMIT or
// OFFSET.
#pragma once

#include <memory>
#include <optional>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

struct InSubqueryLookup {
  std::shared_ptr<BTreeTable> table;
  std::shared_ptr<Index> index;  // null: the rowid is looked up
  Affinity affinity = Affinity::Blob;  // the comparison's, which the left value takes before the look-up
};

// The look-up that answers `lhs IN (subquery)` compared under `comparison`; none where the subquery's values
// are not one column of one table as they stand, or no key of the table orders them as the comparison does.
std::optional<InSubqueryLookup> in_subquery_lookup(const SelectPlan& subquery, const InSubqueryComparison& comparison,
                                                   const Schema& schema);

}  // namespace quorl::core
