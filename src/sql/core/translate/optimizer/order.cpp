#include "sql/core/translate/optimizer/order.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/schema/expr_equivalence.hpp"
#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {
namespace {

bool all_columns(const ExprList& exprs) {
  return !exprs.empty() && std::all_of(exprs.begin(), exprs.end(), [](const Expr& e) { return e.is<Expr::Column>(); });
}

OrderColumn order_column(const Expr& e, SortDirection d) {
  if (auto* r = std::get_if<Expr::RowId>(&e.v)) return OrderColumn{r->table, 0, d, true};
  auto* c = std::get_if<Expr::Column>(&e.v);
  MERIDRA_INVARIANT(c != nullptr, "order analysis met an expression that is not a column reference");
  return OrderColumn{c->table, c->column, d};
}

std::optional<RequiredOrder> group_by_order(const GroupBy& g) {
  if (!all_columns(g.exprs)) return std::nullopt;
  RequiredOrder out{{}, RequiredOrderSource::FromGroupBy};
  for (auto& e : g.exprs) out.columns.push_back(order_column(e, SortDirection::Asc));
  return out;
}

SortDirection opposite(SortDirection d) { return d == SortDirection::Asc ? SortDirection::Desc : SortDirection::Asc; }

}  // namespace

std::optional<RequiredOrder> compute_required_order(std::optional<std::vector<OrderByItem>>& order_by,
                                                    std::optional<GroupBy>& group_by) {
  if (!order_by) return group_by ? group_by_order(*group_by) : std::nullopt;
  if (!group_by) {
    if (order_by->empty()) return std::nullopt;
    for (auto& item : *order_by) {
      if (!item.expr.is<Expr::Column>() && !item.expr.is<Expr::RowId>()) return std::nullopt;
    }
    RequiredOrder out{{}, RequiredOrderSource::FromOrderBy};
    for (auto& item : *order_by) out.columns.push_back(order_column(item.expr, item.direction));
    return out;
  }
  auto& exprs = group_by->exprs;
  auto first_equivalent = [&](const Expr& e) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < order_by->size(); ++i) {
      if (expressions_equivalent((*order_by)[i].expr, e)) return i;
    }
    return std::nullopt;
  };
  for (auto& item : *order_by) {
    bool matched =
        std::any_of(exprs.begin(), exprs.end(), [&](const Expr& g) { return expressions_equivalent(item.expr, g); });
    if (!matched) return group_by_order(*group_by);
  }
  // A term equivalent to an earlier one never decides the order (GROUP BY a ORDER BY a, a).
  std::vector<OrderByItem> terms;
  for (auto& item : *order_by) {
    bool repeat = std::any_of(terms.begin(), terms.end(),
                              [&](const OrderByItem& t) { return expressions_equivalent(t.expr, item.expr); });
    if (!repeat) terms.push_back(std::move(item));
  }
  *order_by = std::move(terms);

  MERIDRA_INVARIANT(group_by->sort_order.has_value(), "GROUP BY should have a sort order before optimization is run");
  // Reorder the GROUP BY stably by the first equivalent ORDER BY term; the others follow in their order.
  std::vector<std::size_t> perm(exprs.size());
  for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = i;
  std::vector<std::size_t> key(exprs.size());
  for (std::size_t i = 0; i < exprs.size(); ++i) key[i] = first_equivalent(exprs[i]).value_or(SIZE_MAX);
  std::stable_sort(perm.begin(), perm.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  ExprList reordered;
  std::vector<SortDirection> directions;
  for (std::size_t i : perm) {
    reordered.push_back(std::move(exprs[i]));
    directions.push_back((*group_by->sort_order)[std::min(i, group_by->sort_order->size() - 1)]);
  }
  exprs = std::move(reordered);
  // Each GROUP BY expression takes the direction of the ORDER BY term it stands for. A key repeated in the
  // GROUP BY (GROUP BY c, c, a) takes its term's direction at every place, so the terms that follow keep
  // theirs: giving the n-th term's direction to the n-th expression would put a's DESC on the second c.
  for (std::size_t i = 0; i < perm.size(); ++i) {
    if (key[perm[i]] != SIZE_MAX) directions[i] = (*order_by)[key[perm[i]]].direction;
  }
  group_by->sort_order = std::move(directions);
  order_by.reset();

  const std::size_t m = std::min(group_by->sort_order->size(), exprs.size());
  if (m == 0) return std::nullopt;
  for (std::size_t i = 0; i < m; ++i) {
    if (!exprs[i].is<Expr::Column>()) return std::nullopt;
  }
  RequiredOrder out{{}, RequiredOrderSource::FromGroupByAndOrderBy};
  for (std::size_t i = 0; i < m; ++i) out.columns.push_back(order_column(exprs[i], (*group_by->sort_order)[i]));
  return out;
}

bool plan_satisfies_order(const JoinN& plan, const std::vector<AccessChoice>& choices,
                          const std::vector<JoinedTable>& tables, const RequiredOrder& order) {
  return loops_giving_order(plan, choices, tables, order) > 0;
}

namespace {

// How far reading the key `cols` (an index's columns, or the first `width` of a WITHOUT ROWID table's own
// key) carries the required order from its column i on: the next column to match, the order's length once
// it is complete, or none when the key breaks it. Past the key the order goes on only over distinct keys:
// rows sharing one would reach the next loop once per row, each time in that loop's order.
std::optional<std::size_t> key_carries_order(const RequiredOrder& order, std::size_t i, const JoinedTable& t,
                                             const AccessChoice& a, const std::vector<IndexColumn>& cols,
                                             std::size_t width, bool distinct_keys) {
  const std::size_t n = order.columns.size();
  auto want = [&](SortDirection index_dir) {
    return a.iter_dir == IterationDirection::Forwards ? index_dir : opposite(index_dir);
  };
  std::size_t matched = 0;
  for (std::size_t k = 0; k < width; ++k) {
    const IndexColumn& ic = cols[k];
    if (i == n) return i;
    const OrderColumn& oc = order.columns[i];
    const SortDirection dir = ic.order == SortOrder::Desc ? SortDirection::Desc : SortDirection::Asc;
    if (!(oc.table_id == t.internal_id) || oc.rowid || oc.column != ic.pos_in_table || oc.direction != want(dir)) {
      return std::nullopt;
    }
    // An index ordered under a collation of its own (b COLLATE NOCASE) does not give the column's order.
    const Column* column = t.table.get_column_at(ic.pos_in_table);
    if (!column || ic.collation.value_or(Collation::Binary) != column->collation.value_or(Collation::Binary))
      return std::nullopt;
    ++i;
    ++matched;
  }
  if (i == n) return i;
  if (!distinct_keys || matched != width) return std::nullopt;
  return i;
}

// Whether an index's keys are distinct: unique, and never NULL (NULLs never conflict).
bool index_keys_distinct(const JoinedTable& t, const Index& index) {
  if (!index.unique) return false;
  return std::all_of(index.columns.begin(), index.columns.end(), [&](const IndexColumn& ic) {
    const Column* c = t.table.get_column_at(ic.pos_in_table);
    return c && (c->notnull || c->is_rowid_alias);
  });
}

}  // namespace

std::size_t loops_giving_order(const JoinN& plan, const std::vector<AccessChoice>& choices,
                               const std::vector<JoinedTable>& tables, const RequiredOrder& order) {
  std::size_t i = 0;
  std::size_t loops = 0;
  const std::size_t n = order.columns.size();
  for (auto& [pos, choice_pos] : plan.members) {
    ++loops;
    const JoinedTable& t = tables[pos];
    const AccessChoice& a = choices[choice_pos];
    if (!(order.columns[i].table_id == t.internal_id)) return 0;
    std::optional<std::size_t> next;
    if (a.index) {
      next = key_carries_order(order, i, t, a, a.index->columns, a.index->columns.size(),
                               index_keys_distinct(t, *a.index));
    } else if (const std::shared_ptr<Index> own_key = table_key_index(t.table)) {
      // A WITHOUT ROWID table is read in the order of its PRIMARY KEY, whose values are never NULL.
      next = key_carries_order(order, i, t, a, own_key->columns, table_key_width(t.table), true);
    } else {
      // A table read in its own order gives its rows in rowid order.
      auto alias = rowid_alias_column(t.table);
      if (!t.table.btree_table() || !t.table.btree_table()->has_rowid) return 0;
      const OrderColumn& oc = order.columns[i];
      const bool is_rowid = oc.rowid || (alias && oc.column == *alias);
      const SortDirection want =
          a.iter_dir == IterationDirection::Forwards ? SortDirection::Asc : SortDirection::Desc;
      if (!is_rowid || oc.direction != want) return 0;
      next = i + 1;
    }
    if (!next) return 0;
    i = *next;
    if (i == n) return loops;
  }
  return 0;
}

}  // namespace quorl::core
