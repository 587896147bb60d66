#include "sql/core/translate/optimizer/in_subquery_key.hpp"

#include <algorithm>

#include "sql/core/translate/optimizer/expression_select.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"

namespace quorl::core {

std::optional<std::pair<Collation, Affinity>> in_subquery_key_comparison(const Expr::InSelect& in,
                                                                         const TableReferences& refs,
                                                                         const Schema& schema) {
  if (in.negated || !in.rhs || !in.lhs) return std::nullopt;
  // The copy's own tables are numbered past every table it can see, so none of its names binds to one
  // of the enclosing query's tables by accident.
  std::size_t last = 0;
  for (auto& t : refs.joined_tables) last = std::max(last, t.internal_id.value);
  for (auto& o : refs.outer_query_refs) last = std::max(last, o.internal_id.value);
  TableReferenceCounter counter{last + 1, 0};
  // Without the connection's extensions a subquery calling one of their functions may fail to plan here:
  // its term is then tested on each row.
  auto plan = plan_expression_select(schema, nullptr, counter, refs, *in.rhs);
  if (!plan.ok() || plan->result_columns.size() != 1) return std::nullopt;
  const InSubqueryComparison c =
      in_subquery_comparison(expr_comparison_affinity(*in.lhs, &refs), expr_collation(*in.lhs, &refs), *plan);
  return std::make_pair(c.collation.collation, c.affinity);
}

}  // namespace quorl::core
