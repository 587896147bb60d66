/*
 * Plans the common table expressions of a WITH clause and gives the tables of a plan fresh
 * reference numbers. plan_ctes handles the definitions in written order, turning each body into a
 * subquery table and wrapping it in a new scope that links to the one before, so a body can name
 * only what precedes it. The renumbering functions call each other to descend through FROM-clause
 * subqueries and compound arms, drawing on one counter so that no number is given out twice.
 */
#include "sql/core/translate/planner/ctes.hpp"

#include <unordered_map>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/plan/plan_copy.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/nested_select.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;

using IdMap = std::unordered_map<std::size_t, std::size_t>;

// An id missing from the map stays as it is, so a reference to a table outside the renumbered plan
// still points there.
void renumber_expr(Expr& e, const IdMap& map) {
  auto fix = [&](TableReferenceId& id) {
    auto it = map.find(id.value);
    if (it != map.end()) id.value = it->second;
  };
  // Trees here went through binding, which already bounded their depth; the walk cannot fail.
  (void)visit_expr_mut(e, [&](Expr& n) -> EngineStatus {
    if (auto* c = std::get_if<Expr::Column>(&n.v)) fix(c->table);
    else if (auto* r = std::get_if<Expr::RowId>(&n.v)) fix(r->table);
    return meridra::common::Unit{};
  });
}

// Whether a table or view of the schema has the name, as the text being planned reaches the schema's names.
bool names_catalog_table(const PlanningContext& ctx, const std::string& name) {
  if (!ctx.stored_text_database) return ctx.schema.get_table(name) != nullptr;
  // Text stored in a database is checked against that database alone. If it has no alias there, no
  // table can conflict.
  const std::optional<std::string> alias = ctx.schema.database_alias(*ctx.stored_text_database);
  return alias && ctx.schema.get_table_in_database(*alias, name) != nullptr;
}

}  // namespace

// The plan must own its subquery plans: they are renumbered in place through their pointers, so a
// holder sharing one would see its ids change too.
void renumber_table_ids(SelectPlan& plan, TableReferenceCounter& counter) {
  IdMap map;
  // The map must be complete before any expression is rewritten, since an expression may name any
  // joined table. With the counter at 9 and joined tables 3 and 4, where 3 is a subquery over one
  // table, 3 becomes 9, the inner table 10 and 4 becomes 11.
  for (auto& t : plan.table_references.joined_tables) {
    const TableReferenceId fresh = counter.take();
    map[t.internal_id.value] = fresh.value;
    t.internal_id = fresh;
    if (auto* sub = t.table.subquery(); sub && sub->plan) renumber_subquery_plan_ids(*sub->plan, counter);
  }
  auto fix_id = [&](TableReferenceId& id) {
    auto it = map.find(id.value);
    if (it != map.end()) id.value = it->second;
  };
  // Everything that holds a table id has to follow the new numbers, or it would name a table no
  // longer in the plan.
  for (auto& m : plan.join_order) fix_id(m.table_id);
  for (auto& w : plan.where_clause) {
    // A term taken from an outer join also records its table outside the expression, so that id is
    // mapped separately.
    if (w.from_outer_join) fix_id(*w.from_outer_join);
    renumber_expr(w.expr, map);
  }
  for (auto& c : plan.result_columns) renumber_expr(c.expr, map);
  if (plan.group_by) {
    for (auto& e : plan.group_by->exprs) renumber_expr(e, map);
    if (plan.group_by->having) {
      for (auto& e : *plan.group_by->having) renumber_expr(e, map);
    }
  }
  if (plan.order_by) {
    for (auto& o : *plan.order_by) renumber_expr(o.expr, map);
  }
  for (auto& a : plan.aggregates) {
    for (auto& e : a.args) renumber_expr(e, map);
    // The stored call is what repeats are matched against, so it must carry the same ids as the
    // arguments.
    renumber_expr(a.original_expr, map);
  }
  for (auto& row : plan.values) {
    for (auto& e : row) renumber_expr(e, map);
  }
}

void renumber_subquery_plan_ids(Plan& plan, TableReferenceCounter& counter) {
  if (auto* s = plan.select()) {
    renumber_table_ids(*s, counter);
  } else if (auto* c = plan.compound()) {
    // Each arm has its own tables and so its own map; only the counter is shared.
    for (auto& [arm, op] : c->left) renumber_table_ids(arm, counter);
    renumber_table_ids(c->right_most, counter);
  }
}

EngineResult<std::shared_ptr<const CteScope>> plan_ctes(PlanningContext& ctx, parser::With with,
                                                        const std::vector<OuterQueryReference>& outer) {
  if (with.recursive) return Err{EngineError::parse("Recursive CTEs are not yet supported")};
  // Starts from the enclosing scope, so outer CTEs stay reachable. An empty list returns that
  // scope unchanged.
  std::shared_ptr<const CteScope> scope = ctx.ctes;
  for (auto& cte : with.ctes) {
    if (cte.materialized == parser::Materialization::Materialized) {
      return Err{EngineError::parse("Materialized CTEs are not yet supported")};
    }
    const std::string name = normalize_ident(cte.tbl_name.text);
    if (names_catalog_table(ctx, name)) {
      return Err{EngineError::parse("CTE name " + cte.tbl_name.text + " conflicts with catalog table name")};
    }
    for (auto& o : outer) {
      if (o.identifier == name) {
        return Err{EngineError::parse("CTE name " + cte.tbl_name.text + " conflicts with WITH table name " + name)};
      }
    }
    // The body sees the CTEs before it by name only (the earlier ones are no outer references: their
    // columns are not the body's to read), and shares their plans until the CTE itself is named.
    EngineResult<Plan> planned = [&] {
      // The lambda ends the guard's life once the body is planned, before this CTE joins the
      // scope.
      CteScopeGuard body_scope(ctx, scope, true);
      return prepare_select_plan(ctx, std::move(*cte.select), outer, QueryDestination::pending_coroutine());
    }();
    if (!planned.ok()) return Err{std::move(planned).error()};
    JoinedTable table = new_from_clause_subquery(name, std::move(planned).value(), std::nullopt, ctx.counter.take());
    // The depth is known only after the table is built. A chain of CTEs is stopped at the first
    // one past the limit, before it can be added to the scope.
    MERIDRA_CHECK(check_subquery_nesting(table));
    // WITH c(x, y) AS (...): the columns are read by the listed names.
    if (cte.columns) {
      auto& columns = table.table.subquery()->columns;
      // The counts must agree exactly: c(x, y) over a body with one column fails with "table c has
      // 1 values for 2 columns".
      if (cte.columns->size() != columns.size()) {
        return Err{EngineError::parse("table " + cte.tbl_name.text + " has " + std::to_string(columns.size()) +
                                      " values for " + std::to_string(cte.columns->size()) + " columns")};
      }
      for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i].name = normalize_ident((*cte.columns)[i].col_name.text);
    }
    // The new scope takes over the table and the link to its predecessor, and becomes the scope
    // for the next body.
    scope = std::make_shared<const CteScope>(std::move(table), std::move(scope));
  }
  return scope;
}

}  // namespace quorl::core
