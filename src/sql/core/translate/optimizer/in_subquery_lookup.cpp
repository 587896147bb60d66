#include "sql/core/translate/optimizer/in_subquery_lookup.hpp"

namespace quorl::core {
namespace {

// Whether the subquery gives the values of its one table's column as they stand, every row's once or more.
bool plain_column_read(const SelectPlan& s) {
  return s.table_references.joined_tables.size() == 1 && s.where_clause.empty() && !s.group_by &&
         s.aggregates.empty() && !s.limit && !s.offset && !s.limit_expr && !s.offset_expr &&
         !s.contains_constant_false_condition && s.values.empty() && !s.with && s.result_columns.size() == 1;
}

}  // namespace

std::optional<InSubqueryLookup> in_subquery_lookup(const SelectPlan& subquery, const InSubqueryComparison& comparison,
                                                   const Schema& schema) {
  if (!plain_column_read(subquery)) return std::nullopt;
  const JoinedTable& t = subquery.table_references.joined_tables.front();
  std::shared_ptr<BTreeTable> table = t.table.btree_table();
  if (!table || t.table.kind() != Table::Kind::BTree || t.join_info || t.not_indexed) return std::nullopt;
  const Expr& value = subquery.result_columns.front().expr;
  if (auto* r = std::get_if<Expr::RowId>(&value.v); r && r->table == t.internal_id && table->has_rowid) {
    return InSubqueryLookup{table, nullptr, comparison.affinity};
  }
  auto* col = std::get_if<Expr::Column>(&value.v);
  if (!col || col->table != t.internal_id || col->column >= table->columns.size()) return std::nullopt;
  // The rowid holds integers only: the comparison, numeric whatever the left side is, finds a value there
  // when the value is one of them.
  if (table->has_rowid && table->columns[col->column].is_rowid_alias && !t.indexed_by) {
    return InSubqueryLookup{table, nullptr, comparison.affinity};
  }
  if (!index_affinity_compatible(comparison.affinity, table->columns[col->column].affinity())) return std::nullopt;
  for (const auto& idx : schema.get_indices_of(*table)) {
    if (idx->columns.empty() || idx->columns.front().pos_in_table != col->column) continue;
    if (t.indexed_by && idx->name != *t.indexed_by) continue;
    if (idx->columns.front().collation.value_or(Collation::Binary) != comparison.collation.collation) continue;
    return InSubqueryLookup{table, idx, comparison.affinity};
  }
  return std::nullopt;
}

}  // namespace quorl::core
