#include "sql/core/translate/optimizer/constraints.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/schema/statistics.hpp"
#include "sql/core/translate/optimizer/in_subquery_key.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"
#include "sql/core/translate/planner/subquery_reads.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using parser::Operator;

bool is_constraint_operator(Operator op) {
  return op == Operator::Equals || op == Operator::Greater || op == Operator::GreaterEquals || op == Operator::Less ||
         op == Operator::LessEquals;
}

Operator mirrored(Operator op) {
  switch (op) {
    case Operator::Greater: return Operator::Less;
    case Operator::Less: return Operator::Greater;
    case Operator::GreaterEquals: return Operator::LessEquals;
    case Operator::LessEquals: return Operator::GreaterEquals;
    default: return op;
  }
}

// The term's expression without single-element parentheses.
EngineResult<const Expr*> strip_parens(const Expr& e) {
  const Expr* n = &e;
  while (auto* p = std::get_if<Expr::Parenthesized>(&n->v)) {
    if (p->exprs.size() != 1) return Err{EngineError::parse("expected single expression in parentheses")};
    n = &p->exprs.front();
  }
  return n;
}

// The table column an operand names when it is a column of table `id` (or its rowid: the rowid alias, or
// kRowidColumn for a table with a rowid but no alias). A COLLATE on the column changes only how it
// compares, which the constraint's collation records: `x COLLATE NOCASE IN (...)` seeks an index on x
// that orders it by NOCASE, and no other.
std::optional<std::size_t> operand_column(const Expr& e, TableReferenceId id, std::optional<std::size_t> rowid_key) {
  const Expr* n = &e;
  while (auto* collate = std::get_if<Expr::Collate>(&n->v)) n = collate->expr.get();
  if (auto* c = std::get_if<Expr::Column>(&n->v); c && c->table == id) return c->column;
  if (auto* r = std::get_if<Expr::RowId>(&n->v); r && r->table == id) return rowid_key;
  return std::nullopt;
}

// `column` is null for the rowid of a table without an alias (unique, as the alias is).
// The operand on the other side of the constraint's comparison; the whole `column IN (...)` of an IN list.
EngineResult<const Expr*> other_operand(const ColumnConstraint& c, const std::vector<WhereTerm>& terms) {
  MERIDRA_TRY(const Expr* e, strip_parens(terms[c.where_term].expr));
  if (c.in_list) return e;
  auto* b = std::get_if<Expr::Binary>(&e->v);
  MERIDRA_INVARIANT(b && is_constraint_operator(b->op), "Expected a valid binary expression");
  return c.column_on_left ? b->rhs.get() : b->lhs.get();
}

double selectivity(Operator op, const Column* column, double rows) {
  if (op == Operator::Equals) {
    return !column || column->is_rowid_alias || column->primary_key ? 1.0 / std::max(rows, 1.0) : 0.01;
  }
  return 0.4;
}

// The comparison of `column IN (values)` as a seek key: all values fixed and comparing alike.
std::optional<std::pair<Collation, Affinity>> in_list_comparison(const Expr::InList& in, const TableReferences& refs) {
  if (in.negated) return std::nullopt;
  return uniform_in_list_comparison(in, &refs);
}

}  // namespace

bool constraint_usable_for_key(const ColumnConstraint& c, const Table& table, std::optional<Collation> key_collation) {
  const Column* col = table.get_column_at(c.table_column);
  if (!col) return false;
  if (c.collation != key_collation.value_or(Collation::Binary)) return false;
  return index_affinity_compatible(c.affinity, col->affinity());
}

namespace {

bool bounds_from_below(Operator op) { return op == Operator::Greater || op == Operator::GreaterEquals; }
bool bounds_from_above(Operator op) { return op == Operator::Less || op == Operator::LessEquals; }

}  // namespace

void normalize_candidate_refs(std::vector<ConstraintRef>& refs, const std::vector<ColumnConstraint>& constraints) {
  // On one column a single value seeks fewer rows than a list of them, and either fewer than a range.
  auto rank = [&](const ConstraintRef& r) {
    const ColumnConstraint& c = constraints[r.constraint_vec_pos];
    return c.op != Operator::Equals ? 2 : c.in_list ? 1 : 0;
  };
  std::stable_sort(refs.begin(), refs.end(), [&](const ConstraintRef& a, const ConstraintRef& b) {
    if (a.index_col_pos != b.index_col_pos) return a.index_col_pos < b.index_col_pos;
    return rank(a) < rank(b);
  });
  std::vector<ConstraintRef> out;
  bool in_list = false;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const ConstraintRef& r = refs[i];
    if (!out.empty() && out.back().index_col_pos == r.index_col_pos) continue;
    if (r.index_col_pos != out.size()) break;
    const ColumnConstraint& c = constraints[r.constraint_vec_pos];
    if (c.in_list && in_list) break;
    in_list = in_list || c.in_list;
    out.push_back(r);
    if (c.op == Operator::Equals) continue;
    // The range may take a bound from the other side on the same column too (x > 10 AND x < 20), so the
    // read ends at the upper bound instead of running on to the end of the index.
    for (std::size_t j = i + 1; j < refs.size() && refs[j].index_col_pos == r.index_col_pos; ++j) {
      const Operator other = constraints[refs[j].constraint_vec_pos].op;
      if ((bounds_from_below(c.op) && bounds_from_above(other)) ||
          (bounds_from_above(c.op) && bounds_from_below(other))) {
        out.push_back(refs[j]);
        break;
      }
    }
    break;
  }
  refs = std::move(out);
}

bool ends_in_two_sided_range(const std::vector<ConstraintRef>& refs) {
  return refs.size() >= 2 && refs[refs.size() - 1].index_col_pos == refs[refs.size() - 2].index_col_pos;
}

namespace {

// The indexes a table's seek may consider. An index of a WITHOUT ROWID table leads back to the row by the
// key its entries end with, as the loop's deferred seek follows it. NOT INDEXED leaves no index to
// consider, INDEXED BY only the one named.
std::vector<std::shared_ptr<Index>> seekable_indexes(const JoinedTable& t, const Schema& schema) {
  static const std::vector<std::shared_ptr<Index>> no_indexes;
  const bool seekable = t.table.kind() == Table::Kind::BTree && t.table.btree_table();
  std::vector<std::shared_ptr<Index>> indexes;
  for (auto& idx : seekable ? schema.get_indices_of(*t.table.btree_table()) : no_indexes) {
    if (!t.not_indexed && (!t.indexed_by || idx->name == *t.indexed_by)) indexes.push_back(idx);
  }
  return indexes;
}

// The set of a table before any constraint: its row estimate, and a candidate per index, then the rowid.
TableConstraintSet empty_constraint_set(const JoinedTable& t, const std::vector<std::shared_ptr<Index>>& indexes,
                                        const Schema& schema) {
  static const StatisticsMap no_statistics;
  TableConstraintSet set;
  set.table_id = t.internal_id;
  const std::string table_name(t.table.name());
  // Only a B-tree table has indexes and statistics: a subquery or view may carry a table's name.
  const bool btree = t.table.kind() == Table::Kind::BTree;
  // The statistics of the table's own database: another database's table of the same name has its own.
  const StatisticsMap& stats = btree ? schema.statistics_in_database(t.table.btree_table()->db_index) : no_statistics;
  if (auto it = stats.find(table_name); btree && it != stats.end() && it->second.row_count > 0) {
    set.row_estimate = static_cast<double>(it->second.row_count);
  }
  for (auto& idx : indexes) {
    AccessCandidate cand;
    cand.index = idx;
    if (auto* numbers = stat1_lookup(stats, table_name, idx->name)) cand.index_stats = *numbers;
    set.candidates.push_back(std::move(cand));
  }
  set.candidates.push_back(AccessCandidate{});
  return set;
}

// A list read value by value never costs more than this share of a scan: a scan tests the list on every
// row of the table, a seek reads only the rows of the values, so even a list whose values each may match
// many rows (the estimate without statistics) is sought.
constexpr double kListSelectivityCap = 0.5;

// `column IN (values)` on a column (or the rowid) of t whose values qualify (see in_list_comparison).
void add_in_list_constraint(TableConstraintSet& set, const JoinedTable& t, std::size_t ti, const Expr::InList& in,
                            const TableReferences& refs, std::optional<std::size_t> rowid_key) {
  auto column = operand_column(*in.lhs, t.internal_id, rowid_key);
  auto comparison = in_list_comparison(in, refs);
  if (!column || !comparison) return;
  const Column* col = *column == kRowidColumn ? nullptr : t.table.get_column_at(*column);
  MERIDRA_INVARIANT(col != nullptr || *column == kRowidColumn, "constraint column out of range");
  const double each = selectivity(Operator::Equals, col, set.row_estimate);
  ColumnConstraint c{ti, true, Operator::Equals, *column, TableBitSet{},
                     std::min(kListSelectivityCap, each * static_cast<double>(in.rhs->size())), comparison->first,
                     comparison->second};
  c.in_list = true;
  c.list_length = in.rhs->size();
  set.constraints.push_back(c);
}

// `column IN (SELECT ...)` on a column (or the rowid) of t whose values compare as the key orders them
// (see in_subquery_key_comparison). The subquery's values are not known before it runs: a guess of how
// many stands for them.
void add_in_subquery_constraint(TableConstraintSet& set, const JoinedTable& t, std::size_t ti,
                                const Expr::InSelect& in, const TableReferences& refs, const Schema& schema,
                                std::optional<std::size_t> rowid_key) {
  auto column = operand_column(*in.lhs, t.internal_id, rowid_key);
  if (!column) return;
  auto comparison = in_subquery_key_comparison(in, refs, schema);
  if (!comparison) return;
  const Column* col = *column == kRowidColumn ? nullptr : t.table.get_column_at(*column);
  MERIDRA_INVARIANT(col != nullptr || *column == kRowidColumn, "constraint column out of range");
  const double each = selectivity(Operator::Equals, col, set.row_estimate);
  ColumnConstraint c{ti, true, Operator::Equals, *column, TableBitSet{},
                     std::min(kListSelectivityCap, each * static_cast<double>(kInSubqueryValues)),
                     comparison->first, comparison->second};
  c.in_list = true;
  c.list_length = kInSubqueryValues;
  set.constraints.push_back(c);
}

// A comparison gives a constraint for each of its sides that is a column (or the rowid) of t.
EngineStatus add_comparison_constraints(TableConstraintSet& set, const JoinedTable& t, std::size_t ti,
                                        const Expr::Binary& b, const TableReferences& refs,
                                        std::optional<std::size_t> rowid_key) {
  const ExprCollation lcoll = expr_collation(*b.lhs, &refs);
  const ExprCollation rcoll = expr_collation(*b.rhs, &refs);
  const Collation coll = combine_collations(lcoll, rcoll).collation;
  const Affinity aff =
      comparison_affinity(expr_comparison_affinity(*b.lhs, &refs), expr_comparison_affinity(*b.rhs, &refs));
  auto add = [&](std::size_t column, bool on_left, Operator op, const Expr& other) -> EngineStatus {
    TableBitSet other_tables;
    MERIDRA_CHECK(table_mask_from_expr(other, refs, other_tables));
    // A subquery may read any table of this query (its names are bound only when it is emitted): its
    // value is known once every other table is open, so the table must be the innermost to seek by it.
    if (expr_contains_subquery(other)) {
      for (std::size_t q = 0; q < refs.joined_tables.size() && TableBitSet::table_position_fits(q); ++q) {
        if (refs.joined_tables[q].internal_id != t.internal_id) other_tables.add_table(q);
      }
    }
    const Column* col = column == kRowidColumn ? nullptr : t.table.get_column_at(column);
    MERIDRA_INVARIANT(col != nullptr || column == kRowidColumn, "constraint column out of range");
    set.constraints.push_back(
        ColumnConstraint{ti, on_left, op, column, other_tables, selectivity(op, col, set.row_estimate), coll, aff});
    return meridra::common::Unit{};
  };
  if (auto col = operand_column(*b.lhs, t.internal_id, rowid_key)) MERIDRA_CHECK(add(*col, true, b.op, *b.rhs));
  if (auto col = operand_column(*b.rhs, t.internal_id, rowid_key))
    MERIDRA_CHECK(add(*col, false, mirrored(b.op), *b.lhs));
  return meridra::common::Unit{};
}

// The constraints the WHERE and ON terms put on t's columns.
EngineStatus add_term_constraints(TableConstraintSet& set, const JoinedTable& t, const std::vector<WhereTerm>& terms,
                                  const TableReferences& refs, const Schema& schema,
                                  std::optional<std::size_t> rowid_key) {
  for (std::size_t ti = 0; ti < terms.size(); ++ti) {
    const WhereTerm& term = terms[ti];
    MERIDRA_TRY(const Expr* e, strip_parens(term.expr));
    auto* b = std::get_if<Expr::Binary>(&e->v);
    auto* in = std::get_if<Expr::InList>(&e->v);
    auto* in_select = std::get_if<Expr::InSelect>(&e->v);
    if ((!b || !is_constraint_operator(b->op)) && !in && !in_select) continue;
    if (term.from_outer_join && *term.from_outer_join != t.internal_id) continue;
    // A WHERE term on the optional side of a LEFT JOIN must be tested on the NULL row too, so it cannot
    // be enforced by that table's seek.
    if (!term.from_outer_join && t.is_outer_join_rhs()) continue;
    if (in) {
      add_in_list_constraint(set, t, ti, *in, refs, rowid_key);
      continue;
    }
    if (in_select) {
      add_in_subquery_constraint(set, t, ti, *in_select, refs, schema, rowid_key);
      continue;
    }
    MERIDRA_CHECK(add_comparison_constraints(set, t, ti, *b, refs, rowid_key));
  }
  return meridra::common::Unit{};
}

// A subquery in the probe that reads this very table has no value before the table's row: such a
// constraint never bounds the table's own seek (it stays a filter, tested in the table's loop).
EngineStatus add_subquery_reads(TableConstraintSet& set, const std::vector<WhereTerm>& terms,
                                const TableReferences& refs, const Schema& schema) {
  for (ColumnConstraint& c : set.constraints) {
    MERIDRA_TRY(const Expr* other, other_operand(c, terms));
    if (!expr_contains_subquery(*other)) continue;
    MERIDRA_TRY(TableBitSet read, tables_read_by_subqueries(*other, refs, schema));
    c.other_side_tables |= read;
  }
  return meridra::common::Unit{};
}

// The ref of constraint p on the key columns `cols` (the first `width` of them), when the key orders the
// column as the constraint compares it.
std::optional<ConstraintRef> key_ref(const ColumnConstraint& c, std::size_t p, const Table& table,
                                     const std::vector<IndexColumn>& cols, std::size_t width) {
  for (std::size_t j = 0; j < std::min(width, cols.size()); ++j) {
    if (cols[j].pos_in_table != c.table_column) continue;
    if (!constraint_usable_for_key(c, table, cols[j].collation)) return std::nullopt;
    return ConstraintRef{p, j, cols[j].order == SortOrder::Desc ? SortDirection::Desc : SortDirection::Asc};
  }
  return std::nullopt;
}

// Each candidate takes the constraints on its key columns that its key can be sought by: an index's
// columns, the rowid, or the PRIMARY KEY columns that order a WITHOUT ROWID table's own tree.
void attach_constraints_to_candidates(TableConstraintSet& set, const JoinedTable& t,
                                      const std::vector<std::shared_ptr<Index>>& indexes,
                                      std::optional<std::size_t> rowid_key) {
  const std::shared_ptr<Index> own_key = table_key_index(t.table);
  for (std::size_t p = 0; p < set.constraints.size(); ++p) {
    const ColumnConstraint& c = set.constraints[p];
    if (rowid_key && c.table_column == *rowid_key) {
      // Rowids are integers: any comparison converts a probe the way the rowid seek does.
      set.candidates.back().refs.push_back(ConstraintRef{p, 0, SortDirection::Asc});
    } else if (own_key) {
      if (auto r = key_ref(c, p, t.table, own_key->columns, table_key_width(t.table)))
        set.candidates.back().refs.push_back(*r);
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      if (auto r = key_ref(c, p, t.table, indexes[i]->columns, indexes[i]->columns.size()))
        set.candidates[i].refs.push_back(*r);
    }
  }
}

// An equality on the only column of a UNIQUE index (as the index compares it) matches one row at most.
void mark_unique_equalities(TableConstraintSet& set, const JoinedTable& t,
                            const std::vector<std::shared_ptr<Index>>& indexes) {
  for (ColumnConstraint& c : set.constraints) {
    if (c.op != Operator::Equals || c.in_list) continue;
    for (const auto& idx : indexes) {
      if (!idx->unique || idx->columns.size() != 1 || idx->columns[0].pos_in_table != c.table_column) continue;
      if (!constraint_usable_for_key(c, t.table, idx->columns[0].collation)) continue;
      c.selectivity = std::min(c.selectivity, 1.0 / std::max(set.row_estimate, 1.0));
    }
  }
}

EngineResult<TableConstraintSet> table_constraints(const JoinedTable& t, const std::vector<WhereTerm>& terms,
                                                   const TableReferences& refs, const Schema& schema) {
  // The rowid is sought by its alias column, or without one when the table has rowids at all.
  std::optional<std::size_t> rowid_key = rowid_alias_column(t.table);
  if (!rowid_key && t.table.kind() == Table::Kind::BTree && t.table.btree_table()->has_rowid) rowid_key = kRowidColumn;
  const std::vector<std::shared_ptr<Index>> indexes = seekable_indexes(t, schema);
  TableConstraintSet set = empty_constraint_set(t, indexes, schema);
  MERIDRA_CHECK(add_term_constraints(set, t, terms, refs, schema, rowid_key));
  MERIDRA_CHECK(add_subquery_reads(set, terms, refs, schema));
  // Equalities first: a key is sought by its equalities, then at most one range.
  std::stable_partition(set.constraints.begin(), set.constraints.end(),
                        [](const ColumnConstraint& c) { return c.op == Operator::Equals; });
  attach_constraints_to_candidates(set, t, indexes, rowid_key);
  mark_unique_equalities(set, t, indexes);
  return set;
}

}  // namespace

EngineResult<std::vector<TableConstraintSet>> extract_where_constraints(const std::vector<WhereTerm>& terms,
                                                                        const TableReferences& refs,
                                                                        const Schema& schema) {
  std::vector<TableConstraintSet> out;
  out.reserve(refs.joined_tables.size());
  for (const JoinedTable& t : refs.joined_tables) {
    MERIDRA_TRY(TableConstraintSet set, table_constraints(t, terms, refs, schema));
    out.push_back(std::move(set));
  }
  return out;
}

std::vector<ConstraintRef> usable_constraints(const std::vector<ColumnConstraint>& constraints,
                                              const std::vector<ConstraintRef>& refs,
                                              const std::vector<JoinOrderMember>& join_order, std::size_t n) {
  MERIDRA_INVARIANT(n > 0 && n <= join_order.size(), "usable_constraints needs a table to place");
  const std::size_t t = join_order[n - 1].original_idx;
  MERIDRA_INVARIANT(TableBitSet::table_position_fits(t), "table_no must be less than 127");
  TableBitSet prefix;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    MERIDRA_INVARIANT(TableBitSet::table_position_fits(join_order[i].original_idx), "table_no must be less than 127");
    prefix.add_table(join_order[i].original_idx);
  }
  std::vector<ConstraintRef> out;
  for (auto& r : refs) {
    const TableBitSet& other = constraints[r.constraint_vec_pos].other_side_tables;
    if (!other.contains_table(t) && other.is_subset_of(prefix)) out.push_back(r);
  }
  return out;
}

std::vector<ConstraintRef> usable_key_refs(const std::vector<ColumnConstraint>& constraints,
                                           const std::vector<ConstraintRef>& refs,
                                           const std::vector<JoinOrderMember>& join_order, std::size_t n) {
  std::vector<ConstraintRef> out = usable_constraints(constraints, refs, join_order, n);
  normalize_candidate_refs(out, constraints);
  return out;
}

Expr constraint_other_side(const ColumnConstraint& c, const std::vector<WhereTerm>& terms) {
  auto other = other_operand(c, terms);
  MERIDRA_INVARIANT(other.ok(), "Expected a valid binary expression");
  return parser::copy_expr(**other);
}

}  // namespace quorl::core
