#include "sql/core/translate/optimizer/access_path.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/translate/optimizer/automatic_index_seek.hpp"
#include "sql/core/translate/optimizer/join_order.hpp"
#include "sql/core/translate/optimizer/materialized_subquery.hpp"
#include "sql/core/translate/optimizer/order.hpp"
#include "sql/core/translate/optimizer/seek_def.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using parser::Operator;

// The search's best plan, or its alternative that gives the required order when that costs about the same;
// whether the plan chosen gives the order.
std::pair<const JoinN*, bool> choose_plan(const JoinSearchResult& search) {
  if (search.alternative &&
      search.alternative->cost < search.best.cost + 0.001 * static_cast<double>(search.best.output_rows)) {
    return {&*search.alternative, true};
  }
  return {&search.best, search.best_satisfies_order};
}

// The WHERE terms a seek's key stands for are enforced by the seek: each is consumed, once.
void consume_seek_terms(const AccessChoice& a, const TableConstraintSet& set, std::vector<WhereTerm>& terms) {
  for (auto& r : a.refs) {
    WhereTerm& term = terms[set.constraints[r.constraint_vec_pos].where_term];
    if (term.consumed) {
      meridra::common::invariant_failed(
          ("trying to consume a where clause term twice: " + term.expr.display()).c_str(), __FILE__, __LINE__);
    }
    term.consumed = true;
  }
}

// The read of a table whose chosen access has a key: one rowid, a rowid range or list, an index range, or
// a range of a WITHOUT ROWID table's own key (sought as an index is, its keys being records).
EngineResult<AccessOperation> keyed_access(const AccessChoice& a, const TableConstraintSet& set,
                                           const std::vector<WhereTerm>& terms, const JoinedTable& t) {
  if (a.index || table_key_index(t.table)) {
    MERIDRA_TRY(SeekDef def, build_seek_def(set.constraints, a.refs, a.iter_dir, terms, true));
    return AccessOperation{AccessOperation::Seek{a.index, std::move(def)}};
  }
  if (a.refs.size() != 1 && !(a.refs.size() == 2 && ends_in_two_sided_range(a.refs))) {
    meridra::common::invariant_failed(
        ("expected one constraint or one two-sided range for rowid seek, got " + std::to_string(a.refs.size()))
            .c_str(),
        __FILE__, __LINE__);
  }
  const ColumnConstraint& c = set.constraints[a.refs.front().constraint_vec_pos];
  if (c.op == Operator::Equals && !c.in_list)
    return AccessOperation{AccessOperation::RowidEq{constraint_other_side(c, terms)}};
  MERIDRA_TRY(SeekDef def, build_seek_def(set.constraints, a.refs, a.iter_dir, terms, false));
  return AccessOperation{AccessOperation::Seek{nullptr, std::move(def)}};
}

// The sort the chosen loops already satisfy is dropped.
void drop_satisfied_sort(RequiredOrderSource source, std::optional<std::vector<OrderByItem>>& order_by,
                         std::optional<GroupBy>& group_by) {
  switch (source) {
    case RequiredOrderSource::FromOrderBy: order_by.reset(); break;
    case RequiredOrderSource::FromGroupBy: group_by->sort_order.reset(); break;
    case RequiredOrderSource::FromGroupByAndOrderBy:
      order_by.reset();
      group_by->sort_order.reset();
      break;
  }
}

}  // namespace

EngineResult<std::optional<std::vector<JoinOrderMember>>> optimize_table_access(
    TableReferences& refs, const Schema& schema, std::vector<WhereTerm>& terms,
    std::optional<std::vector<OrderByItem>>& order_by, std::optional<GroupBy>& group_by) {
  using Result = std::optional<std::vector<JoinOrderMember>>;
  auto required = compute_required_order(order_by, group_by);
  MERIDRA_TRY(auto sets, extract_where_constraints(terms, refs, schema));
  std::vector<AccessChoice> choices;
  auto& tables = refs.joined_tables;
  MERIDRA_TRY(auto search, compute_best_join_order(tables, required, sets, choices));
  if (!search) return Result{};
  const auto [chosen, satisfies] = choose_plan(*search);
  // The loops the order comes from; an automatic index in one of them gives its rows in the order of
  // its key instead, and the sort stays.
  std::size_t order_loops = required && satisfies ? loops_giving_order(*chosen, choices, tables, *required) : 0;
  std::vector<JoinOrderMember> join_order;
  for (auto& [pos, _] : chosen->members) {
    join_order.push_back(JoinOrderMember{tables[pos].internal_id, pos, tables[pos].is_outer_join_rhs()});
  }
  for (std::size_t p = 0; p < chosen->members.size(); ++p) {
    auto [pos, choice_pos] = chosen->members[p];
    JoinedTable& t = tables[pos];
    const AccessChoice& a = choices[choice_pos];
    const TableConstraintSet& set = sets[pos];
    if (!a.refs.empty()) {
      consume_seek_terms(a, set, terms);
      MERIDRA_TRY(t.op, keyed_access(a, set, terms, t));
      continue;
    }
    std::vector<JoinOrderMember> prefix(join_order.begin(), join_order.begin() + static_cast<std::ptrdiff_t>(p) + 1);
    if (t.table.subquery()) {
      MERIDRA_TRY(std::optional<AccessOperation> kept, materialized_subquery_access(t, set, prefix, terms));
      t.op = kept ? std::move(*kept) : AccessOperation{AccessOperation::Scan{a.iter_dir, nullptr}};
      // The kept rows come in the order of their key, not the order the subquery gave them in.
      if (kept && p < order_loops) order_loops = 0;
      continue;
    }
    // The automatic index leads back to the row by the rowid, or by the primary key of a table without
    // rowid (its entries end with it).
    if (p == 0 || a.index || t.table.kind() != Table::Kind::BTree || !t.table.btree_table() || t.not_indexed ||
        t.indexed_by) {
      t.op = AccessOperation{AccessOperation::Scan{a.iter_dir, a.index}};
      continue;
    }
    MERIDRA_TRY(std::optional<AccessOperation> seek, automatic_index_seek(t, a, set, prefix, terms));
    if (!seek) {
      t.op = AccessOperation{AccessOperation::Scan{a.iter_dir, nullptr}};
      continue;
    }
    t.op = std::move(*seek);
    if (p < order_loops) order_loops = 0;
  }
  if (order_loops > 0) drop_satisfied_sort(required->source, order_by, group_by);
  return Result{std::move(join_order)};
}

bool is_nonnull(const Expr& e, const TableReferences& refs) {
  return std::visit(
      [&](const auto& n) -> bool {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Expr::Column>) {
          // The right table of a LEFT JOIN reads as all NULL on its row of NULLs; so may an enclosing
          // query's table (a correlated subquery's key), whose joins this query does not see.
          const JoinedTable* j = refs.find_joined(n.table);
          if (!j || j->is_outer_join_rhs()) return false;
          if (n.is_rowid_alias) return true;
          const Column* c = j->table.get_column_at(n.column);
          // A PRIMARY KEY column of a rowid table may hold NULL; only a WITHOUT ROWID key never does.
          auto bt = j->table.btree_table();
          return c && (c->notnull || (c->primary_key && bt && !bt->has_rowid));
        } else if constexpr (std::is_same_v<T, Expr::RowId>) {
          const JoinedTable* j = refs.find_joined(n.table);
          return j && !j->is_outer_join_rhs();
        } else if constexpr (std::is_same_v<T, Expr::IsNull> ||
                             std::is_same_v<T, Expr::NotNull>) {
          return true;
        } else if constexpr (std::is_same_v<T, Expr::Literal>) {
          return n.literal.kind != parser::Literal::Kind::Null;
        } else if constexpr (std::is_same_v<T, Expr::Between>) {
          return is_nonnull(*n.lhs, refs) && is_nonnull(*n.start, refs) && is_nonnull(*n.end, refs);
        } else if constexpr (std::is_same_v<T, Expr::Binary>) {
          using parser::Operator;
          switch (n.op) {
            case Operator::Is:
            case Operator::IsNot: return true;
            // NULL from values that are not: a division or remainder by zero, infinities that cancel
            // (their NaN reads as NULL), a JSON path that finds nothing.
            case Operator::Add:
            case Operator::Subtract:
            case Operator::Multiply:
            case Operator::Divide:
            case Operator::Modulus:
            case Operator::ArrowRight:
            case Operator::ArrowRightShift: return false;
            default: return is_nonnull(*n.lhs, refs) && is_nonnull(*n.rhs, refs);
          }
        } else if constexpr (std::is_same_v<T, Expr::Like>) {
          return is_nonnull(*n.lhs, refs) && is_nonnull(*n.rhs, refs) && (!n.escape || is_nonnull(*n.escape, refs));
        } else if constexpr (std::is_same_v<T, Expr::InList>) {
          if (!is_nonnull(*n.lhs, refs)) return false;
          if (n.rhs) {
            for (auto& x : *n.rhs) {
              if (!is_nonnull(x, refs)) return false;
            }
          }
          return true;
        } else if constexpr (std::is_same_v<T, Expr::Parenthesized>) {
          return std::all_of(n.exprs.begin(), n.exprs.end(), [&](const Expr& x) { return is_nonnull(x, refs); });
        } else if constexpr (std::is_same_v<T, Expr::Cast> || std::is_same_v<T, Expr::Collate> ||
                             std::is_same_v<T, Expr::Unary>) {
          return is_nonnull(*n.expr, refs);
        } else if constexpr (std::is_same_v<T, Expr::Case>) {
          if (n.base && !is_nonnull(*n.base, refs)) return false;
          for (auto& [w, t] : n.when_then_pairs) {
            if (!is_nonnull(t, refs)) return false;
          }
          return n.else_expr && is_nonnull(*n.else_expr, refs);
        } else {
          MERIDRA_INVARIANT((!std::is_same_v<T, Expr::DoublyQualified>),
                            "Do not call is_nonnull before DoublyQualified has been rewritten as Column");
          return false;
        }
      },
      e.v);
}

}  // namespace quorl::core
