#include "sql/core/translate/optimizer/join_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "common/invariant.hpp"
#include "common/saturating_cast.hpp"
#include "sql/core/translate/optimizer/order.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"

namespace quorl::core {
namespace {

using parser::Operator;

double rows_cost(double visited) { return std::ceil(visited / 50.0); }

// Equal costs go to the plan that visits fewer rows; the first found keeps a full tie.
bool cheaper(const JoinN& a, const JoinN& b) { return a.cost < b.cost || (a.cost == b.cost && a.visited < b.visited); }

JoinOrderMember member_for(const std::vector<JoinedTable>& tables, std::size_t pos, bool with_outer) {
  return JoinOrderMember{tables[pos].internal_id, pos, with_outer && tables[pos].is_outer_join_rhs()};
}

// For each FROM position q: the tables that must be placed after q. The LEFT JOIN right tables after q, and
// the table-valued functions whose arguments read q (pragma_table_info(m.name)): their filter takes its
// values from q's current row.
std::vector<TableBitSet> left_join_restrictions(const std::vector<JoinedTable>& tables) {
  std::vector<TableBitSet> out(tables.size());
  for (std::size_t q = 0; q < tables.size(); ++q) {
    for (std::size_t r = q + 1; r < tables.size(); ++r) {
      if (tables[r].is_outer_join_rhs()) out[q].add_table(r);
    }
  }
  for (std::size_t r = 0; r < tables.size(); ++r) {
    const std::shared_ptr<VirtualTable> function = tables[r].table.virtual_table();
    if (!function || !function->args) continue;
    for (const ExprRef& arg : *function->args) {
      if (!arg) continue;
      (void)visit_expr(*arg, [&](const Expr& n) -> EngineStatus {
        const std::optional<TableReferenceId> id = referenced_table(n);
        for (std::size_t q = 0; id && q < tables.size(); ++q) {
          if (q != r && tables[q].internal_id == *id) out[q].add_table(r);
        }
        return meridra::common::Unit{};
      });
    }
  }
  return out;
}

TableBitSet tables_of(const JoinN& plan) {
  TableBitSet s;
  for (auto& m : plan.members) s.add_table(m.first);
  return s;
}

std::vector<JoinOrderMember> order_with(const std::vector<JoinedTable>& tables, const JoinN* lhs, std::size_t k) {
  std::vector<JoinOrderMember> order;
  if (lhs) {
    for (auto& m : lhs->members) order.push_back(member_for(tables, m.first, true));
  }
  order.push_back(member_for(tables, k, true));
  return order;
}

// Cheapest next table first, among those whose LEFT JOIN successors stay after them.
std::optional<JoinN> greedy_plan(const std::vector<JoinedTable>& tables, const std::optional<RequiredOrder>& order,
                                 const std::vector<TableConstraintSet>& sets, std::vector<AccessChoice>& choices,
                                 const std::vector<TableBitSet>& restrictions) {
  const double inf = std::numeric_limits<double>::max();
  std::optional<JoinN> plan;
  TableBitSet placed;
  for (std::size_t step = 0; step < tables.size(); ++step) {
    std::optional<JoinN> best;
    for (std::size_t k = 0; k < tables.size(); ++k) {
      if (placed.contains_table(k)) continue;
      if (restrictions[k].intersects(placed)) continue;
      auto join_order = order_with(tables, plan ? &*plan : nullptr, k);
      auto c = join_lhs_and_rhs(plan ? &*plan : nullptr, tables[k], sets[k], join_order, order, choices, inf);
      if (c && (!best || cheaper(*c, *best))) best = std::move(c);
    }
    if (!best) return std::nullopt;
    placed.add_table(best->members.back().first);
    plan = std::move(best);
  }
  return plan;
}

// The next bit pattern with the same number of set bits (Gosper's step over 128 bits).
Bits128 next_combination(Bits128 v) {
  Bits128 t = v | (v - 1);
  Bits128 lowest = ~t & (t + 1);
  int shift = 0;
  Bits128 low = v;
  while ((low & 1) == 0) {
    low >>= 1;
    ++shift;
  }
  return (t + 1) | (((lowest - 1) >> (shift + 1)));
}

}  // namespace

double estimate_access_rows(bool covering, const std::vector<ColumnConstraint>& constraints,
                            const std::vector<ConstraintRef>& usable, double lhs_rows, double row_estimate,
                            const std::optional<std::vector<std::int64_t>>& index_stats, bool unique_key) {
  std::size_t equalities = 0;
  // An IN list is sought value by value: the rows of its key are those of one value times the values.
  double seeks = 1.0;
  while (equalities < usable.size() && constraints[usable[equalities].constraint_vec_pos].op == Operator::Equals) {
    const ColumnConstraint& c = constraints[usable[equalities].constraint_vec_pos];
    if (c.in_list) seeks *= static_cast<double>(std::max<std::size_t>(c.list_length, 1));
    ++equalities;
  }
  double x = 1.0;
  if (index_stats && !index_stats->empty() && equalities > 0) {
    x = seeks * static_cast<double>((*index_stats)[std::min(index_stats->size(), equalities) - 1]) /
        std::max(row_estimate, 1.0);
  } else {
    // A list's selectivity already counts its values.
    for (auto& r : usable) x *= constraints[r.constraint_vec_pos].selectivity;
  }
  // Every column of a unique key taken by one value: one row at most, one per value for a list.
  if (unique_key) x = std::min(x, seeks / std::max(row_estimate, 1.0));
  const double f = covering ? 0.9 : 1.0;
  return lhs_rows * (row_estimate * x) * f;
}

namespace {

// Whether reading the key `cols` (its first `width` columns) in direction `dir` gives the leading columns
// of the required order, and in which direction to read it.
std::optional<IterationDirection> key_gives_order(const RequiredOrder& order, TableReferenceId id,
                                                  const std::vector<IndexColumn>& cols, std::size_t width) {
  const std::size_t m = std::min(order.columns.size(), width);
  bool all_same = true, all_opposite = true;
  for (std::size_t i = 0; i < m; ++i) {
    const OrderColumn& oc = order.columns[i];
    if (!(oc.table_id == id) || oc.rowid || oc.column != cols[i].pos_in_table) return std::nullopt;
    const SortDirection key_dir = cols[i].order == SortOrder::Desc ? SortDirection::Desc : SortDirection::Asc;
    all_same = all_same && oc.direction == key_dir;
    all_opposite = all_opposite && oc.direction != key_dir;
  }
  if (m == 0 || !(all_same || all_opposite)) return std::nullopt;
  return all_same ? IterationDirection::Forwards : IterationDirection::Backwards;
}

// The same for the rowid order of a table with rowids.
std::optional<IterationDirection> rowid_gives_order(const RequiredOrder& order, TableReferenceId id,
                                                    const JoinedTable& table) {
  const auto alias = rowid_alias_column(table.table);
  const bool has_rowid = table.table.btree_table() && table.table.btree_table()->has_rowid;
  if (order.columns.empty()) return std::nullopt;
  const OrderColumn& oc = order.columns.front();
  if (!(oc.table_id == id) || !(oc.rowid ? has_rowid : alias && oc.column == *alias)) return std::nullopt;
  return oc.direction == SortDirection::Asc ? IterationDirection::Forwards : IterationDirection::Backwards;
}

}  // namespace

AccessChoice choose_access_for_table(const JoinedTable& table, const TableConstraintSet& set,
                                     const std::vector<JoinOrderMember>& join_order,
                                     const std::optional<RequiredOrder>& order, double lhs_rows) {
  MERIDRA_INVARIANT(!join_order.empty(), "choose_access_for_table needs a join order");
  const TableReferenceId id = join_order.back().table_id;
  const double rows = set.row_estimate;
  const double scan_rows = lhs_rows * rows;
  AccessChoice best{{}, rows_cost(scan_rows), nullptr, IterationDirection::Forwards, scan_rows};
  const std::shared_ptr<Index> own_key = table_key_index(table.table);
  for (auto& cand : set.candidates) {
    const bool covering = cand.index && index_is_covering(table, *cand.index);
    auto usable = usable_key_refs(set.constraints, cand.refs, join_order, join_order.size());
    // The table's own key is unique: its rowid, or a WITHOUT ROWID table's PRIMARY KEY whole.
    const std::size_t key_width = cand.index ? cand.index->columns.size() : own_key ? table_key_width(table.table) : 1;
    const bool unique_key = (cand.index ? cand.index->unique : true) && usable.size() == key_width &&
                            std::all_of(usable.begin(), usable.end(), [&](const ConstraintRef& r) {
                              return set.constraints[r.constraint_vec_pos].op == Operator::Equals;
                            });
    const double visited =
        estimate_access_rows(covering, set.constraints, usable, lhs_rows, rows, cand.index_stats, unique_key);
    const double cost = rows_cost(visited);
    double bonus = 0;
    IterationDirection dir = IterationDirection::Forwards;
    if (order) {
      std::optional<IterationDirection> gives;
      if (cand.index) gives = key_gives_order(*order, id, cand.index->columns, cand.index->columns.size());
      else if (own_key) gives = key_gives_order(*order, id, own_key->columns, key_width);
      else gives = rowid_gives_order(*order, id, table);
      if (gives) {
        bonus = 1;
        dir = *gives;
      }
    }
    // Costs are rounded up, so those of a small table's reads (under 50 rows) all tie: a tie goes to the
    // read that visits fewer rows. A key that every row shares visits as many as the scan, which keeps it.
    if (cost < best.cost + bonus || (cost == best.cost && visited < best.visited))
      best = AccessChoice{std::move(usable), cost, cand.index, dir, visited};
  }
  return best;
}

std::optional<JoinN> join_lhs_and_rhs(const JoinN* lhs, const JoinedTable& table, const TableConstraintSet& set,
                                      const std::vector<JoinOrderMember>& join_order,
                                      const std::optional<RequiredOrder>& order, std::vector<AccessChoice>& choices,
                                      double bound) {
  const double lhs_rows = lhs ? static_cast<double>(lhs->output_rows) : 1.0;
  AccessChoice a = choose_access_for_table(table, set, join_order, order, lhs_rows);
  const double lhs_cost = lhs ? lhs->cost : 0.0;
  if (bound < lhs_cost + a.cost) return std::nullopt;
  const double a_cost = a.cost;
  const double a_visited = a.visited;
  choices.push_back(std::move(a));
  MERIDRA_INVARIANT(!join_order.empty(), "join order must end with the table to add");
  JoinN out;
  if (lhs) out.members = lhs->members;
  out.members.emplace_back(join_order.back().original_idx, choices.size() - 1);
  TableBitSet lhs_tables;
  if (lhs) lhs_tables = tables_of(*lhs);
  double product = 1.0;
  for (auto& c : set.constraints) {
    if (c.other_side_tables.is_subset_of(lhs_tables)) product *= c.selectivity;
  }
  out.output_rows = meridra::common::saturating_cast<std::uint64_t>(std::ceil(lhs_rows * set.row_estimate * product));
  out.cost = lhs_cost + a_cost;
  out.visited = (lhs ? lhs->visited : 0.0) + a_visited;
  return out;
}

EngineResult<std::optional<JoinSearchResult>> compute_best_join_order(const std::vector<JoinedTable>& tables,
                                                                      const std::optional<RequiredOrder>& order,
                                                                      const std::vector<TableConstraintSet>& sets,
                                                                      std::vector<AccessChoice>& choices) {
  const std::size_t n = tables.size();
  if (n == 0) return std::optional<JoinSearchResult>{};
  if (n > TableBitSet::kMaxTables)
    return meridra::common::Err{EngineError::parse("too many tables in a join (at most 127)")};
  const double inf = std::numeric_limits<double>::max();

  std::optional<JoinN> naive;
  for (std::size_t k = 0; k < n; ++k) {
    std::vector<JoinOrderMember> join_order;
    for (std::size_t i = 0; i <= k; ++i) join_order.push_back(member_for(tables, i, true));
    naive = join_lhs_and_rhs(naive ? &*naive : nullptr, tables[k], sets[k], join_order, order, choices, inf);
    MERIDRA_INVARIANT(naive.has_value(), "the naive plan yields a plan at every step");
  }
  JoinSearchResult result{std::move(*naive), false, std::nullopt};
  if (order) result.best_satisfies_order = plan_satisfies_order(result.best, choices, tables, *order);
  if (n == 1) return std::optional<JoinSearchResult>{std::move(result)};

  const auto restrictions = left_join_restrictions(tables);
  const double bound = result.best.cost;

  if (n > kMaxExhaustiveJoinTables) {
    auto greedy = greedy_plan(tables, order, sets, choices, restrictions);
    if (greedy && greedy->cost < bound) {
      result.best_satisfies_order = order && plan_satisfies_order(*greedy, choices, tables, *order);
      result.best = std::move(*greedy);
    }
    return std::optional<JoinSearchResult>{std::move(result)};
  }

  std::unordered_map<TableBitSet, JoinN, TableBitSetHash> memo;
  memo.reserve(std::size_t{1} << (n - 1));
  for (std::size_t k = 0; k < n; ++k) {
    std::vector<JoinOrderMember> join_order{JoinOrderMember{tables[k].internal_id, k, false}};
    if (auto p = join_lhs_and_rhs(nullptr, tables[k], sets[k], join_order, order, choices, bound)) {
      memo.emplace(TableBitSet::single(k), std::move(*p));
    }
  }
  for (std::size_t s = 2; s <= n; ++s) {
    // Subsets of s tables in increasing numeric order; table k is bit k + 1.
    Bits128 first = ((Bits128{1} << s) - 1) << 1;
    const Bits128 limit = Bits128{1} << (n + 1);
    for (Bits128 bits = first; bits < limit; bits = next_combination(bits)) {
      const TableBitSet set = TableBitSet::from_bits(bits);
      std::optional<JoinN> best_for_set;
      std::optional<JoinN> alternative_for_set;
      for (std::size_t k = 0; k < n; ++k) {
        if (!set.contains_table(k)) continue;
        TableBitSet rest = set;
        rest.remove_table(k);
        if (restrictions[k].intersects(rest)) continue;
        auto it = memo.find(rest);
        if (it == memo.end()) continue;
        auto join_order = order_with(tables, &it->second, k);
        MERIDRA_INVARIANT(join_order.size() == s, "subset order length must equal the subset size");
        auto c = join_lhs_and_rhs(&it->second, tables[k], sets[k], join_order, order, choices, bound);
        if (!c) continue;
        const bool sat = order && plan_satisfies_order(*c, choices, tables, *order);
        // A whole plan that costs what the FROM order costs may still win the tie (visiting fewer rows);
        // a part of one that costs as much cannot.
        if (c->cost < bound || (s == n && c->cost == bound)) {
          if (!best_for_set || cheaper(*c, *best_for_set)) best_for_set = std::move(c);
        } else if (sat) {
          if (!alternative_for_set || c->cost < alternative_for_set->cost) alternative_for_set = std::move(c);
        }
      }
      if (s == n) {
        if (alternative_for_set && alternative_for_set->cost < bound)
          result.alternative = std::move(alternative_for_set);
        if (best_for_set && cheaper(*best_for_set, result.best)) {
          const bool sat = order && plan_satisfies_order(*best_for_set, choices, tables, *order);
          // A tie never trades the order the FROM order gives for a sort.
          if (best_for_set->cost < result.best.cost || sat || !result.best_satisfies_order) {
            result.best_satisfies_order = sat;
            result.best = std::move(*best_for_set);
          }
        }
      } else if (best_for_set) {
        memo.insert_or_assign(set, std::move(*best_for_set));
      }
    }
  }
  if (result.best_satisfies_order) result.alternative.reset();
  return std::optional<JoinSearchResult>{std::move(result)};
}

}  // namespace quorl::core
