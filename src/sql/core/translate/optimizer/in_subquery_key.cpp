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
  // The copy is planned and optimized whole, which asks this again of the IN subqueries inside it and of
  // those of the views it reads: a view that reads itself through one would have it go on without end.
  // Past the view nesting limit the comparison is left unknown.
  static thread_local std::uint32_t copies_planning = 0;
  if (copies_planning >= TableReferenceCounter::kMaxViewDepth) return std::nullopt;
  struct Planning {
    Planning() { ++copies_planning; }
    ~Planning() { --copies_planning; }
    Planning(const Planning&) = delete;
    Planning& operator=(const Planning&) = delete;
  };
  TableReferenceCounter counter{last + 1, 0};
  // Without the connection's extensions a subquery calling one of their functions may fail to plan here:
  // its term is then tested on each row.
  auto plan = [&] {
    const Planning planning;
    return plan_expression_select(schema, nullptr, counter, refs, *in.rhs);
  }();
  if (!plan.ok() || plan->result_columns.size() != 1) return std::nullopt;
  const InSubqueryComparison c =
      in_subquery_comparison(expr_comparison_affinity(*in.lhs, &refs), expr_collation(*in.lhs, &refs), *plan);
  return std::make_pair(c.collation.collation, c.affinity);
}

}  // namespace quorl::core
