/*
 * Duplicates a plan so that the copy can be rewritten without touching the original. Expressions
 * are copied node by node through the parser's copy functions, while schema objects such as
 * indexes, and the CTE scope, stay shared. The copy is recursive: copy_plan copies table
 * references, and a FROM subquery among them leads through copy_table back to copy_plan. Internal
 * table ids are kept, so column references in the copied expressions resolve against the copied
 * tables.
 */
#include "sql/core/translate/plan/plan_copy.hpp"

#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using parser::copy_expr;
using parser::copy_expr_list;

// A null box, such as a LIMIT without an expression, stays null.
std::unique_ptr<Expr> copy_boxed(const std::unique_ptr<Expr>& e) {
  return e ? std::make_unique<Expr>(copy_expr(*e)) : nullptr;
}

SeekDef copy_seek_def(const SeekDef& s) {
  // Filled by position, so this list must follow the field order of SeekDef; the fields after
  // iter_dir are set one by one below, and one left out would silently keep its default.
  SeekDef out{copy_order_by(s.key), s.key_affinity, s.seek, s.termination, s.iter_dir};
  if (s.termination_bound) out.termination_bound = parser::copy_expr(*s.termination_bound);
  out.termination_bound_affinity = s.termination_bound_affinity;
  out.constraint_ops = s.constraint_ops;
  return out;
}

// The distinctness goes along with its context, so a cursor id or label already assigned is the
// same in the copy.
std::vector<Aggregate> copy_aggregates(const std::vector<Aggregate>& aggs) {
  std::vector<Aggregate> out;
  out.reserve(aggs.size());
  for (auto& a : aggs)
    out.push_back(Aggregate{a.func, copy_expr_list(a.args), copy_expr(a.original_expr), a.distinctness});
  return out;
}

std::optional<GroupBy> copy_group_by(const std::optional<GroupBy>& g) {
  if (!g) return std::nullopt;
  // HAVING starts as none and is filled only when present, so a missing HAVING stays distinct from
  // an empty list of conjuncts.
  GroupBy out{copy_expr_list(g->exprs), g->sort_order, std::nullopt};
  if (g->having) out.having = copy_expr_list(*g->having);
  return out;
}

// Keeps a missing ORDER BY apart from an empty one: none stays none rather than turning into an
// empty vector.
std::optional<std::vector<OrderByItem>> copy_opt_order(const std::optional<std::vector<OrderByItem>>& o) {
  if (!o) return std::nullopt;
  return copy_order_by(*o);
}

}  // namespace

std::vector<OrderByItem> copy_order_by(const std::vector<OrderByItem>& items) {
  std::vector<OrderByItem> out;
  out.reserve(items.size());
  for (auto& i : items) out.push_back(OrderByItem{copy_expr(i.expr), i.direction});
  return out;
}

std::vector<ResultSetColumn> copy_result_columns(const std::vector<ResultSetColumn>& cols) {
  std::vector<ResultSetColumn> out;
  out.reserve(cols.size());
  for (auto& c : cols) {
    out.push_back(ResultSetColumn{copy_expr(c.expr), c.alias, c.contains_aggregates, c.written_name});
  }
  return out;
}

// The consumed flag is carried over: in a plan already optimized, a term covered by an access path
// must stay marked, because the copied access path still covers it.
std::vector<WhereTerm> copy_where_terms(const std::vector<WhereTerm>& terms) {
  std::vector<WhereTerm> out;
  out.reserve(terms.size());
  for (auto& t : terms) out.push_back(WhereTerm{copy_expr(t.expr), t.from_outer_join, t.consumed});
  return out;
}

AccessOperation copy_access_operation(const AccessOperation& op) {
  // A Scan holds only a direction and a shared index, so its plain copy is enough; the other two
  // alternatives hold expressions and need copy_expr.
  if (auto* s = std::get_if<AccessOperation::Scan>(&op.v)) return AccessOperation{*s};
  if (auto* r = std::get_if<AccessOperation::RowidEq>(&op.v)) {
    return AccessOperation{AccessOperation::RowidEq{copy_expr(r->cmp_expr)}};
  }
  // Seek is the only alternative left; std::get would throw if another one were added without a
  // branch above.
  auto& s = std::get<AccessOperation::Seek>(op.v);
  return AccessOperation{AccessOperation::Seek{s.index, copy_seek_def(s.seek_def)}};
}

// Only a FROM subquery owns something that a rewrite could change, its plan. For other kinds the
// Table value is returned as it is and keeps referring to the same schema objects.
Table copy_table(const Table& t) {
  if (auto* sub = t.subquery()) {
    FromClauseSubquery copy = *sub;
    // The copied FromClauseSubquery still points at the original plan until this line gives it one
    // of its own; without it, optimizing one copy would rewrite the other's subquery too.
    if (sub->plan) copy.plan = std::make_shared<Plan>(copy_plan(*sub->plan));
    return Table::subquery(std::move(copy));
  }
  return t;
}

// Filled by position in the field order of JoinedTable; a field added at the end of the struct has
// to be added here and in share_joined_table, or the copy silently takes its default.
JoinedTable copy_joined_table(const JoinedTable& t) {
  return JoinedTable{copy_access_operation(t.op), copy_table(t.table), t.identifier, t.internal_id, t.join_info,
                     t.col_used_mask, t.read_by_subqueries, t.not_indexed, t.indexed_by};
}

// Differs from copy_joined_table in the table alone: it is taken without copy_table, so a
// subquery's plan is not duplicated here. The access path is still copied, so it can be changed on
// its own.
JoinedTable share_joined_table(const JoinedTable& t) {
  return JoinedTable{copy_access_operation(t.op), t.table, t.identifier, t.internal_id, t.join_info,
                     t.col_used_mask, t.read_by_subqueries, t.not_indexed, t.indexed_by};
}

TableReferences copy_table_references(const TableReferences& t) {
  TableReferences out;
  out.joined_tables.reserve(t.joined_tables.size());
  for (auto& j : t.joined_tables) out.joined_tables.push_back(copy_joined_table(j));
  // The scope is shared, not copied: its nodes never change once built, so both plans can read the
  // same chain.
  out.ctes = t.ctes;
  out.stored_text_database = t.stored_text_database;
  out.outer_query_refs.reserve(t.outer_query_refs.size());
  for (auto& o : t.outer_query_refs) {
    out.outer_query_refs.push_back(
        OuterQueryReference{o.identifier, o.internal_id, copy_table(o.table), o.col_used_mask, o.using_names,
                            o.level});
  }
  return out;
}

// Starts from a default SelectPlan and assigns field by field, so a field added to the struct is
// lost in copies until it is assigned here too.
SelectPlan copy_select_plan(const SelectPlan& p) {
  SelectPlan out;
  out.table_references = copy_table_references(p.table_references);
  out.join_order = p.join_order;
  out.result_columns = copy_result_columns(p.result_columns);
  out.where_clause = copy_where_terms(p.where_clause);
  out.group_by = copy_group_by(p.group_by);
  out.order_by = copy_opt_order(p.order_by);
  out.aggregates = copy_aggregates(p.aggregates);
  out.limit = p.limit;
  out.offset = p.offset;
  out.limit_expr = copy_boxed(p.limit_expr);
  out.offset_expr = copy_boxed(p.offset_expr);
  out.contains_constant_false_condition = p.contains_constant_false_condition;
  // The destination is copied as it stands, including registers and cursor ids already assigned;
  // the index or sort key ordinals it may hold stay shared.
  out.query_destination = p.query_destination;
  out.distinctness = p.distinctness;
  out.values.reserve(p.values.size());
  for (auto& row : p.values) out.values.push_back(copy_expr_list(row));
  if (p.with) out.with = parser::copy_with(*p.with);
  return out;
}

// Dispatches on the statement kind, with UPDATE as the remaining case. Subqueries nested in FROM
// clauses are copied by recursion, so the depth of calls grows with their nesting.
Plan copy_plan(const Plan& p) {
  if (auto* s = p.select()) return Plan{copy_select_plan(*s)};
  if (auto* c = p.compound()) {
    CompoundSelectPlan out;
    out.left.reserve(c->left.size());
    // Arms keep their order and their operator, since first_arm takes the front of `left`. ORDER
    // BY, LIMIT and OFFSET of the whole compound are copied separately from those of its arms.
    for (auto& [arm, op] : c->left) out.left.emplace_back(copy_select_plan(arm), op);
    out.right_most = copy_select_plan(c->right_most);
    out.limit = c->limit;
    out.offset = c->offset;
    out.order_by = copy_opt_order(c->order_by);
    out.limit_expr = copy_boxed(c->limit_expr);
    out.offset_expr = copy_boxed(c->offset_expr);
    return Plan{std::move(out)};
  }
  if (auto* d = std::get_if<DeletePlan>(&p.v)) {
    DeletePlan out;
    out.table_references = copy_table_references(d->table_references);
    out.result_columns = copy_result_columns(d->result_columns);
    out.where_clause = copy_where_terms(d->where_clause);
    out.order_by = copy_opt_order(d->order_by);
    out.limit = d->limit;
    out.offset = d->offset;
    out.limit_expr = copy_boxed(d->limit_expr);
    out.offset_expr = copy_boxed(d->offset_expr);
    out.contains_constant_false_condition = d->contains_constant_false_condition;
    // Copies the vector but shares the Index objects, as they belong to the schema rather than to
    // the plan.
    out.indexes = d->indexes;
    return Plan{std::move(out)};
  }
  auto& u = std::get<UpdatePlan>(p.v);
  UpdatePlan out;
  out.table_references = copy_table_references(u.table_references);
  // The column position is a plain number and stays valid because the copied table references keep
  // their order; only the new value needs a deep copy.
  for (auto& [col, e] : u.set_clauses) out.set_clauses.emplace_back(col, copy_expr(e));
  if (u.rowid_value) out.rowid_value = copy_expr(*u.rowid_value);
  out.where_clause = copy_where_terms(u.where_clause);
  out.order_by = copy_opt_order(u.order_by);
  out.limit = u.limit;
  out.offset = u.offset;
  out.limit_expr = copy_boxed(u.limit_expr);
  out.offset_expr = copy_boxed(u.offset_expr);
  if (u.returning) out.returning = copy_result_columns(*u.returning);
  out.contains_constant_false_condition = u.contains_constant_false_condition;
  out.indexes_to_update = u.indexes_to_update;
  out.or_conflict = u.or_conflict;
  return Plan{std::move(out)};
}

}  // namespace quorl::core
