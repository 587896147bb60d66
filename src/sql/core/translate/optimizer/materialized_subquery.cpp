#include "sql/core/translate/optimizer/materialized_subquery.hpp"

#include <algorithm>

#include "sql/core/translate/optimizer/seek_def.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;
using parser::Operator;

// The index column of the sequence number; the row's columns follow it.
constexpr std::size_t kSequenceColumn = static_cast<std::size_t>(-1);

// Whether the value may change from one run of the query to the next: it reads a column (at the
// outermost position only an enclosing query's can be usable) or a trigger's row.
bool reads_a_row(const Expr& e) {
  bool found = false;
  (void)visit_expr(e, [&](const Expr& n) -> EngineStatus {
    if (n.is<Expr::Column>() || n.is<Expr::RowId>() || n.is<Expr::Register>()) found = true;
    return Unit{};
  });
  return found;
}

// The key: one usable constraint per column, equalities first, ending at the first range.
std::vector<ConstraintRef> key_refs(const TableConstraintSet& set, const std::vector<JoinOrderMember>& prefix) {
  std::vector<ConstraintRef> out;
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < set.constraints.size(); ++i) {
    const ColumnConstraint& c = set.constraints[i];
    // A list is left to a scan with the filter; a subquery has no rowid.
    if (c.in_list || c.table_column == kRowidColumn) continue;
    if (std::find(columns.begin(), columns.end(), c.table_column) != columns.end()) continue;
    const ConstraintRef r{i, out.size(), SortDirection::Asc};
    if (usable_constraints(set.constraints, {r}, prefix, prefix.size()).empty()) continue;
    columns.push_back(c.table_column);
    out.push_back(r);
    if (c.op != Operator::Equals) break;
  }
  return out;
}

std::shared_ptr<Index> materialized_index(const JoinedTable& t, const TableConstraintSet& set,
                                          const std::vector<ConstraintRef>& key) {
  auto idx = std::make_shared<Index>();
  idx->name = "ephemeral_" + std::string(t.table.name()) + "_" + t.internal_id.display();
  idx->table_name = std::string(t.table.name());
  idx->ephemeral = true;
  idx->has_rowid = false;
  idx->on_conflict = parser::ResolveType::Abort;
  const auto& cols = t.table.column_list();
  auto name = [&](std::size_t i) { return cols[i].name.value_or("column" + std::to_string(i + 1)); };
  for (const ConstraintRef& r : key) {
    const ColumnConstraint& c = set.constraints[r.constraint_vec_pos];
    idx->columns.push_back(IndexColumn{name(c.table_column), SortOrder::Asc, c.table_column, c.collation, nullptr});
  }
  idx->columns.push_back(IndexColumn{"", SortOrder::Asc, kSequenceColumn, std::nullopt, nullptr});
  for (std::size_t i = 0; i < cols.size(); ++i) {
    idx->columns.push_back(IndexColumn{name(i), SortOrder::Asc, i, std::nullopt, nullptr});
  }
  return idx;
}

}  // namespace

EngineResult<std::optional<AccessOperation>> materialized_subquery_access(const JoinedTable& t,
                                                                          const TableConstraintSet& set,
                                                                          const std::vector<JoinOrderMember>& prefix,
                                                                          const std::vector<WhereTerm>& terms) {
  using Out = std::optional<AccessOperation>;
  std::vector<ConstraintRef> key = key_refs(set, prefix);
  if (prefix.size() == 1) {
    const bool rerun = std::any_of(key.begin(), key.end(), [&](const ConstraintRef& r) {
      return reads_a_row(constraint_other_side(set.constraints[r.constraint_vec_pos], terms));
    });
    if (!rerun) return Out{};
  }
  auto idx = materialized_index(t, set, key);
  if (key.empty()) return Out{AccessOperation{AccessOperation::Scan{IterationDirection::Forwards, std::move(idx)}}};
  MERIDRA_TRY(SeekDef def, build_seek_def(set.constraints, key, IterationDirection::Forwards, terms, true));
  return Out{AccessOperation{AccessOperation::Seek{std::move(idx), std::move(def)}}};
}

std::size_t materialized_row_column(const Index& index, std::size_t column) {
  std::size_t sequence = 0;
  while (sequence < index.columns.size() && index.columns[sequence].pos_in_table != kSequenceColumn) ++sequence;
  return sequence + 1 + column;
}

}  // namespace quorl::core
