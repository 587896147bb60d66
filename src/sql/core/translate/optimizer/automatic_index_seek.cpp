#include "sql/core/translate/optimizer/automatic_index_seek.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/translate/optimizer/seek_def.hpp"

namespace quorl::core {
namespace {

using parser::Operator;

std::shared_ptr<Index> automatic_index(const JoinedTable& t, const std::vector<std::size_t>& leading_columns) {
  auto idx = std::make_shared<Index>();
  idx->name = "ephemeral_" + std::string(t.table.name()) + "_" + t.internal_id.display();
  idx->table_name = std::string(t.table.name());
  idx->root_page = 0;
  idx->unique = false;
  idx->ephemeral = true;
  auto bt = t.table.btree_table();
  idx->has_rowid = bt && bt->has_rowid;
  idx->on_conflict = parser::ResolveType::Abort;
  const auto& cols = t.table.column_list();
  std::vector<IndexColumn> used;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (!t.col_used_mask.test(i)) continue;
    MERIDRA_INVARIANT(cols[i].name.has_value(), "index column name should always be set");
    used.push_back(IndexColumn{*cols[i].name, SortOrder::Asc, i, cols[i].collation, cols[i].default_expr});
  }
  std::stable_sort(used.begin(), used.end(), [&](const IndexColumn& a, const IndexColumn& b) {
    auto rank = [&](const IndexColumn& c) {
      auto it = std::find(leading_columns.begin(), leading_columns.end(), c.pos_in_table);
      return it == leading_columns.end() ? leading_columns.size()
                                         : static_cast<std::size_t>(it - leading_columns.begin());
    };
    return rank(a) < rank(b);
  });
  idx->columns = std::move(used);
  // Each entry ends with what finds its row: the rowid, or the table's key columns the index lacks.
  if (bt) set_without_rowid_row_key(*idx, *bt);
  return idx;
}

// The constraints that can key an automatic index, usable once the prefix's tables are open.
std::vector<ConstraintRef> key_candidates(const JoinedTable& t, const TableConstraintSet& set,
                                          const std::vector<JoinOrderMember>& prefix) {
  std::vector<ConstraintRef> cand;
  for (std::size_t i = 0; i < set.constraints.size(); ++i) {
    const ColumnConstraint& c = set.constraints[i];
    // The rowid (or its alias column) is sought as it stands: an index of it would only copy the table's
    // own order. An IN list is left to the declared indexes.
    if (c.in_list) continue;
    const Column* col = c.table_column == kRowidColumn ? nullptr : t.table.get_column_at(c.table_column);
    if (col && !col->is_rowid_alias && constraint_usable_for_key(c, t.table, col->collation)) {
      cand.push_back(ConstraintRef{i, c.table_column, SortDirection::Asc});
    }
  }
  return usable_constraints(set.constraints, cand, prefix, prefix.size());
}

}  // namespace

EngineResult<std::optional<AccessOperation>> automatic_index_seek(const JoinedTable& t, const AccessChoice& a,
                                                                  const TableConstraintSet& set,
                                                                  const std::vector<JoinOrderMember>& prefix,
                                                                  const std::vector<WhereTerm>& terms) {
  // The key: one constraint per column, equalities first, ending at the first range.
  std::vector<ConstraintRef> reduced;
  std::vector<std::size_t> seen;
  for (auto& r : key_candidates(t, set, prefix)) {
    const std::size_t column = set.constraints[r.constraint_vec_pos].table_column;
    if (std::find(seen.begin(), seen.end(), column) != seen.end()) continue;
    seen.push_back(column);
    reduced.push_back(r);
    if (set.constraints[r.constraint_vec_pos].op != Operator::Equals) break;
  }
  bool all_named = true;
  for (std::size_t i = 0; i < t.table.column_list().size(); ++i) {
    if (t.col_used_mask.test(i) && !t.table.column_list()[i].name) all_named = false;
  }
  if (reduced.empty() || !all_named) return std::optional<AccessOperation>{};
  auto idx = automatic_index(t, seen);
  for (std::size_t j = 0; j < reduced.size(); ++j) reduced[j].index_col_pos = j;
  MERIDRA_TRY(SeekDef def, build_seek_def(set.constraints, reduced, a.iter_dir, terms, true));
  return std::optional<AccessOperation>{AccessOperation{AccessOperation::Seek{std::move(idx), std::move(def)}}};
}

}  // namespace quorl::core
