#include "sql/core/translate/emitter/simple_count.hpp"

#include "sql/core/types/ascii.hpp"

namespace quorl::core {

bool is_simple_count(const SelectPlan& plan) {
  if (!plan.where_clause.empty() || plan.aggregates.size() != 1) return false;
  if (plan.aggregates[0].func.kind() != AggFunc::Count0) return false;
  // The shortcut delivers its one row itself, so it is kept to a statement's own result with no OFFSET
  // to skip it; every other plan counts through the loop.
  if (!std::holds_alternative<QueryDestination::ResultRows>(plan.query_destination.v)) return false;
  if (plan.offset_expr || (plan.offset && *plan.offset != 0)) return false;
  if (plan.table_references.joined_tables.size() != 1 || !plan.table_references.outer_query_refs.empty()) return false;
  if (plan.table_references.joined_tables[0].table.kind() != Table::Kind::BTree) return false;
  if (plan.result_columns.size() != 1 || plan.group_by || plan.contains_constant_false_condition) return false;
  const Expr& e = plan.result_columns[0].expr;
  if (auto* f = std::get_if<Expr::FunctionCall>(&e.v)) {
    return equals_ignore_ascii_case(f->name.text, "count") && !f->distinctness && !f->args && !f->order_by &&
           !f->filter_over;
  }
  if (auto* s = std::get_if<Expr::FunctionCallStar>(&e.v)) {
    return equals_ignore_ascii_case(s->name.text, "count") && !s->filter_over;
  }
  return false;
}

}  // namespace quorl::core
