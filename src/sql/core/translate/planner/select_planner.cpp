/*
 * Builds the plan of a SELECT from its syntax tree. prepare_select_plan first rewrites forms that
 * need a subquery around them, then plans the WITH clause, and then plans the single SELECT or the
 * arms of a compound one by one. An arm with a FROM clause goes through OneSelectPlanner, whose
 * methods fill one shared SelectPlan: tables come first, then result columns, then the clauses
 * that may refer to those columns. FROM and CTE planning can re-enter prepare_select_plan with the
 * same context, so the CTE scope is set by a guard and restored on return.
 */
#include "sql/core/translate/planner/select_planner.hpp"

#include "sql/core/functions/resolve_function.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/plan/declared_column_name.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/aggregates.hpp"
#include "sql/core/translate/planner/binding.hpp"
#include "sql/core/translate/planner/ctes.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/from_clause.hpp"
#include "sql/core/translate/planner/order_by_terms.hpp"
#include "sql/core/translate/planner/where_limit.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
using parser::SelectColumn;

// The clauses written around an arm rather than inside it. `limit` borrows from the parsed SELECT,
// which must outlive the planning of the arm. Arms of a compound leave `limit` and `order_by`
// empty, since those clauses apply to the combined rows.
struct ArmInputs {
  const parser::Limit* limit = nullptr;
  std::optional<std::vector<parser::SortedColumn>> order_by;
  std::optional<parser::With> with;
};

// Builds a reference that is already bound to the table's id and column position, so star
// expansion needs no name lookup and cannot meet an ambiguous name.
Expr column_reference(const JoinedTable& t, std::size_t pos) {
  return Expr{Expr::Column{std::nullopt, t.internal_id, pos, t.table.column_list()[pos].is_rowid_alias}};
}

// A subquery anywhere in the SELECT may read any column of its tables.
void mark_tables_read_by_subqueries(SelectPlan& plan) {
  // Looks through the clause expressions already stored in the plan, so it has to run after the
  // last clause is planned; a subquery in a clause added later would be missed.
  bool found = false;
  for_each_clause_expr(plan, [&](const Expr& e) { found = found || expr_contains_subquery(e); });
  if (!found) return;
  for (auto& t : plan.table_references.joined_tables) t.read_by_subqueries = true;
}

// Plans one SELECT and is used once: plan_inner moves `plan` out at the end. The other methods
// depend on what earlier ones left in `plan`, so their order in plan_inner matters.
struct OneSelectPlanner {
  PlanningContext& ctx;
  SelectPlan plan;

  EngineStatus add_expr_column(SelectColumn::ExprColumn col) {
    MERIDRA_CHECK(refuse_unsupported_call_clauses(col.expr));
    // The name as written is taken before binding, because binding changes the expression's column
    // names into references. Afterwards kept_written_name decides, from the bound form, what is
    // kept of it.
    std::optional<std::string> written = written_column_name(col.expr);
    MERIDRA_CHECK(
        bind_column_references(col.expr, BindingContext{plan.table_references, &plan.result_columns, ctx.schema}));
    written = kept_written_name(std::move(written), col.expr, plan.table_references);
    std::optional<std::string> alias;
    if (col.alias) alias = dequote_identifier(col.alias->name.text);
    AggregateMask mask;
    if (auto* f = std::get_if<Expr::FunctionCall>(&col.expr.v)) {
      const std::size_t argc = f->args ? f->args->size() : 0;
      const bool distinct = f->distinctness == parser::Distinctness::Distinct;
      // Checked before the function is looked up, so the one-argument rule for DISTINCT holds for
      // scalar functions here too, and `count(DISTINCT a, b)` fails whatever the lookup would say.
      if (distinct && argc != 1) return Err{distinct_aggregate_arity_error()};
      auto resolved = resolve_function(function_name_for_lookup(f->name.text), argc);
      if (resolved.ok() && resolved->agg()) {
        ExprList args = f->args ? parser::copy_expr_list(*f->args) : star_call_arguments();
        // An aggregate at the top of the column is registered directly, with copies of its
        // arguments, since the call itself stays in the result column. Other expressions are
        // searched for aggregates nested inside them, as in `abs(sum(a))`.
        mask.set(add_aggregate(plan.aggregates, *resolved->agg(), std::move(args), col.expr, distinct));
      } else if (resolved.ok()) {
        MERIDRA_TRY(mask, collect_expr_aggregates(col.expr, plan.aggregates));
      } else {
        // Extensions are asked only after the built-in lookup fails, so a built-in function wins
        // over an extension of the same name and argument count. With no registry, or no match in
        // it, the built-in lookup's error is reported.
        ExternalFuncRef ext = ctx.extensions ? ctx.extensions->find_function(f->name.text) : nullptr;
        if (!ext) return Err{std::move(resolved).error()};
        if (!ext->is_aggregate()) {
          MERIDRA_TRY(mask, collect_expr_aggregates(col.expr, plan.aggregates));
        } else {
          if (!f->args) return Err{external_aggregate_args_error()};
          // The plan gets its own shared copy of the implementation. The std::get relies on the
          // is_aggregate test above and would throw for another alternative.
          auto impl = std::make_shared<const ExternalAggregate>(std::get<ExternalAggregate>(ext->implementation));
          mask.set(add_aggregate(plan.aggregates, AggFunc::external(ext->name, std::move(impl)),
                                 parser::copy_expr_list(*f->args), col.expr, distinct));
        }
      }
    } else if (auto* s = std::get_if<Expr::FunctionCallStar>(&col.expr.v)) {
      auto resolved = resolve_function(function_name_for_lookup(s->name.text), 0);
      // The star form is accepted for built-in aggregates alone, looked up with zero arguments; a
      // scalar function or an extension name written with (*) ends in this error.
      if (!resolved.ok() || !resolved->agg()) {
        return Err{EngineError::parse("Invalid aggregate function: " + s->name.text)};
      }
      mask.set(add_aggregate(plan.aggregates, *resolved->agg(), star_call_arguments(), col.expr, false));
    } else {
      MERIDRA_TRY(mask, collect_expr_aggregates(col.expr, plan.aggregates));
    }
    // The expression is moved last, because the aggregate registration above still reads it.
    plan.result_columns.push_back(ResultSetColumn{std::move(col.expr), std::move(alias), mask, std::move(written)});
    return Unit{};
  }

  EngineStatus add_star() {
    for (auto& t : plan.table_references.joined_tables) {
      const auto& using_names = using_names_of(t);
      auto& cols = t.table.column_list();
      for (std::size_t i = 0; i < cols.size(); ++i) {
        // A column merged by USING is left out of this table's expansion so that `*` does not list
        // it again.
        if (keep_column_in_star(cols[i], nullptr) && !(cols[i].name && merged_by_using(using_names, *cols[i].name))) {
          plan.result_columns.push_back(
              ResultSetColumn{column_reference(t, i), std::nullopt, AggregateMask{}, std::nullopt});
        }
        // Stands outside the test, so columns left out of the star, including those merged by
        // USING, are marked as used as well. In add_table_star a skipped column is not marked.
        t.col_used_mask.set(i);
      }
    }
    return Unit{};
  }

  // Expands the first table in FROM order whose identifier equals the normalised name. USING is
  // not considered here, so `t.*` still lists a column that a plain `*` would leave out.
  EngineStatus add_table_star(const parser::Name& table) {
    const std::string name = normalize_ident(table.text);
    for (auto& t : plan.table_references.joined_tables) {
      if (t.identifier != name) continue;
      auto& cols = t.table.column_list();
      for (std::size_t i = 0; i < cols.size(); ++i) {
        if (!keep_column_in_star(cols[i], nullptr)) continue;
        plan.result_columns.push_back(
            ResultSetColumn{column_reference(t, i), std::nullopt, AggregateMask{}, std::nullopt});
        t.col_used_mask.set(i);
      }
      return Unit{};
    }
    return Err{EngineError::parse("Table " + table.text + " not found")};
  }

  // Without aliases, the binding context holds a null column list and names can resolve against
  // tables only.
  EngineStatus bind(Expr& e, bool with_aliases) {
    MERIDRA_CHECK(refuse_unsupported_call_clauses(e));
    return bind_column_references(
        e, BindingContext{plan.table_references, with_aliases ? &plan.result_columns : nullptr, ctx.schema});
  }

  // Room for every result column and one join-order entry per table, in FROM order.
  void reserve_result_columns_and_join_order(const std::vector<SelectColumn>& columns) {
    // An estimate for reserve, not a limit. With tables of 3 and 4 columns, `SELECT a, *, t.*`
    // reserves 1 + 7 + 5 = 13 places, and a wider `t.*` simply makes the vector grow.
    std::size_t capacity = 0;
    for (auto& c : columns) {
      if (std::holds_alternative<SelectColumn::ExprColumn>(c.v)) ++capacity;
      else if (std::holds_alternative<SelectColumn::Star>(c.v)) {
        for (auto& t : plan.table_references.joined_tables) capacity += t.table.column_list().size();
      } else capacity += 5;
    }
    plan.result_columns.reserve(capacity);
    plan.join_order.reserve(plan.table_references.joined_tables.size());
    for (std::size_t i = 0; i < plan.table_references.joined_tables.size(); ++i) {
      auto& t = plan.table_references.joined_tables[i];
      plan.join_order.push_back(JoinOrderMember{t.internal_id, i, t.is_outer_join_rhs()});
    }
  }

  // Columns are appended in written order with stars expanded on the spot, and ordinals count the
  // expanded list: for a table of three columns, `SELECT *, a` makes `a` column 4.
  EngineStatus add_columns(std::vector<SelectColumn>& columns) {
    for (auto& c : columns) {
      if (auto* e = std::get_if<SelectColumn::ExprColumn>(&c.v)) {
        MERIDRA_CHECK(add_expr_column(std::move(*e)));
      } else if (std::holds_alternative<SelectColumn::Star>(c.v)) {
        MERIDRA_CHECK(add_star());
      } else {
        MERIDRA_CHECK(add_table_star(std::get<SelectColumn::TableStar>(c.v).table));
      }
    }
    return Unit{};
  }

  // GROUP BY terms may name result columns by ordinal or alias; each HAVING conjunct needs an aggregate.
  EngineStatus plan_group_by(parser::GroupBy& written) {
    GroupBy group;
    group.exprs = std::move(written.exprs);
    for (auto& e : group.exprs) {
      // The ordinal is replaced before binding, so bind may receive a copy of an expression that
      // was bound already and has to leave its references intact.
      MERIDRA_CHECK(resolve_result_column_ordinal(e, plan.result_columns));
      MERIDRA_CHECK(bind(e, true));
    }
    group.sort_order = std::vector<SortDirection>(group.exprs.size(), SortDirection::Asc);
    if (written.having) {
      ExprList conjuncts;
      split_conjuncts(std::move(*written.having), conjuncts);
      for (auto& h : conjuncts) {
        MERIDRA_CHECK(bind(h, true));
        MERIDRA_TRY(AggregateMask m, collect_expr_aggregates(h, plan.aggregates));
        // Conjuncts are judged one at a time: `HAVING count(*) > 1 AND a = 2` is refused because
        // its second part holds no aggregate.
        if (m.empty()) return Err{EngineError::parse("HAVING clause must contain an aggregate function")};
      }
      group.having = std::move(conjuncts);
    }
    plan.group_by = std::move(group);
    return Unit{};
  }

  EngineStatus plan_order_by(std::vector<parser::SortedColumn>& terms) {
    MERIDRA_CHECK(refuse_unsupported_nulls_placement(terms));
    std::vector<OrderByItem> items;
    items.reserve(terms.size());
    for (auto& term : terms) {
      // Ordinals are resolved before aliases so that a literal reached through an alias is not
      // taken for a position: in `SELECT 5 AS k ... ORDER BY k`, k becomes the constant 5, not
      // column 5.
      MERIDRA_CHECK(resolve_result_column_ordinal(term.expr, plan.result_columns));
      resolve_result_column_alias(term.expr, plan.result_columns);
      MERIDRA_CHECK(bind(term.expr, true));
      // The returned mask is dropped; the call is made to register aggregates that appear in ORDER
      // BY but not among the result columns.
      MERIDRA_CHECK(collect_expr_aggregates(term.expr, plan.aggregates));
      items.push_back(OrderByItem{std::move(term.expr), term.order.value_or(SortDirection::Asc)});
    }
    plan.order_by = std::move(items);
    return Unit{};
  }

  EngineResult<SelectPlan> plan_inner(parser::SelectInner& in, ArmInputs& arm,
                                      const std::vector<OuterQueryReference>& outer, QueryDestination destination) {
    if (in.columns.empty()) return Err{EngineError::parse("SELECT without columns is not allowed")};
    if (in.window_clause) return Err{EngineError::parse("WINDOW clause is not supported")};
    for (auto& o : outer) {
      plan.table_references.outer_query_refs.push_back(
          OuterQueryReference{o.identifier, o.internal_id, o.table, o.col_used_mask, o.using_names, o.level});
    }
    // Set before the FROM clause is planned, so that the plan's table references carry the CTEs
    // and the stored-text database from the start.
    plan.table_references.ctes = ctx.ctes;
    plan.table_references.stored_text_database = ctx.stored_text_database;
    // Tables must be known before stars are expanded or names bound. The call also receives the
    // WHERE list, so conditions from the FROM clause can be placed beside those added below.
    MERIDRA_CHECK(plan_from_clause(ctx, std::move(in.from), plan.where_clause, plan.table_references));
    reserve_result_columns_and_join_order(in.columns);
    plan.query_destination = std::move(destination);
    plan.distinctness = in.distinctness == parser::Distinctness::Distinct ? PlanDistinctness::make_distinct()
                                                                          : PlanDistinctness::non_distinct();
    plan.with = std::move(arm.with);
    // Comes before WHERE, GROUP BY and ORDER BY, which are handed the finished result columns to
    // resolve aliases and ordinals.
    MERIDRA_CHECK(add_columns(in.columns));

    if (in.where_clause) MERIDRA_CHECK(refuse_unsupported_call_clauses(*in.where_clause));
    MERIDRA_CHECK(plan_where_terms(std::move(in.where_clause), plan.table_references, &plan.result_columns,
                                   plan.where_clause, ctx.schema));
    if (in.group_by) MERIDRA_CHECK(plan_group_by(*in.group_by));
    if (arm.order_by) MERIDRA_CHECK(plan_order_by(*arm.order_by));
    if (arm.limit) MERIDRA_CHECK(set_plan_limit_offset(plan, *arm.limit));
    mark_tables_read_by_subqueries(plan);
    // The move is written out because `plan` is a member, which a plain return would copy.
    return std::move(plan);
  }
};

EngineResult<SelectPlan> prepare_one_select_plan(PlanningContext& ctx, parser::SelectCore core, ArmInputs arm,
                                                 const std::vector<OuterQueryReference>& outer,
                                                 QueryDestination destination) {
  // A VALUES arm has no tables and nothing is bound here. Its ORDER BY and LIMIT are not read in
  // this branch; prepare_select_plan wraps such a SELECT beforehand, so they arrive on an ordinary
  // SELECT instead.
  if (auto* rows = std::get_if<std::vector<ExprList>>(&core.v)) {
    SelectPlan plan;
    if (!rows->empty()) {
      // The columns of VALUES are named column1, column2, ... (the names a FROM-clause VALUES is read by).
      for (std::size_t i = 0; i < rows->front().size(); ++i) {
        // The expression is just the 0-based position: `VALUES (7, 8)` gives column1 with literal
        // 0 and column2 with literal 1, while the row values themselves stay in plan.values.
        plan.result_columns.push_back(ResultSetColumn{Expr::literal(parser::Literal::Kind::Numeric, std::to_string(i)),
                                                      "column" + std::to_string(i + 1), AggregateMask{}, std::nullopt});
      }
    }
    for (auto& row : *rows) {
      for (auto& e : row) MERIDRA_CHECK(refuse_unsupported_call_clauses(e));
    }
    plan.values = std::move(*rows);
    plan.query_destination = std::move(destination);
    plan.with = std::move(arm.with);
    return plan;
  }
  OneSelectPlanner planner{ctx, SelectPlan{}};
  return planner.plan_inner(*std::get<std::unique_ptr<parser::SelectInner>>(core.v), arm, outer,
                            std::move(destination));
}

// SELECT * FROM (inner): the core of a SELECT that reads every row of `inner` in its order.
parser::SelectCore select_star_from(parser::Select inner) {
  auto from = parser::FromClause{};
  from.select = std::make_unique<parser::TableSource>(parser::TableSource{
      parser::TableSource::SubSelect{std::make_unique<parser::Select>(std::move(inner)), std::nullopt}});
  auto core = std::make_unique<parser::SelectInner>();
  core->columns.push_back(SelectColumn{SelectColumn::Star{}});
  core->from = std::move(from);
  return parser::SelectCore{std::move(core)};
}

// VALUES with ORDER BY or LIMIT is planned as SELECT * FROM (VALUES ...) with those clauses, so the rows
// are sorted and counted like any other query's.
parser::Select wrap_values(parser::Select select) {
  parser::Select inner;
  inner.body.select = std::move(select.body.select);
  parser::Select outer;
  // WITH goes to the outer SELECT, whose scope is in force while the inner VALUES is planned, so
  // subqueries in the rows can still name its CTEs.
  outer.with = std::move(select.with);
  outer.body.select = select_star_from(std::move(inner));
  outer.order_by = std::move(select.order_by);
  outer.limit = std::move(select.limit);
  return outer;
}

// A compound's LIMIT or OFFSET given as a parameter applies to SELECT * FROM (compound): the compound keeps
// its ORDER BY, the outer query counts its rows.
parser::Select wrap_compound_for_limit(parser::Select select) {
  parser::Select outer;
  // The limit has to be taken out before `select` is moved into the subquery. That also ends the
  // recursion in prepare_select_plan: the outer SELECT is not a compound, and the inner compound
  // has no limit left.
  outer.limit = std::move(select.limit);
  outer.body.select = select_star_from(std::move(select));
  return outer;
}

// Looks at the top node alone: `LIMIT ?` counts as a parameter, `LIMIT ? + 1` does not.
bool limit_has_parameter(const parser::Limit& limit) {
  return limit.expr.is<Expr::Variable>() || (limit.offset && limit.offset->is<Expr::Variable>());
}

// Under a compound ORDER BY, each VALUES arm is read as SELECT * FROM (VALUES ...).
void wrap_values_arms(parser::Select& select) {
  // The caller must have checked that the SELECT is a compound, since the list of compounds is
  // dereferenced below without a test.
  auto wrap = [](parser::SelectCore& core) {
    if (!core.is_values()) return;
    parser::Select inner;
    inner.body.select = std::move(core);
    core = select_star_from(std::move(inner));
  };
  wrap(select.body.select);
  for (auto& c : *select.body.compounds) wrap(c.select);
}

}  // namespace

EngineStatus refuse_unsupported_call_clauses(const Expr& e) {
  return visit_expr(e, [](const Expr& n) -> EngineStatus {
    // Stays null for nodes that are not calls, which then pass. OVER is tested before FILTER, so a
    // call carrying both is reported as a window function.
    const std::unique_ptr<parser::FunctionTail>* tail = nullptr;
    if (auto* f = std::get_if<Expr::FunctionCall>(&n.v)) {
      if (f->order_by) return Err{EngineError::parse("ORDER BY inside a function call is not supported")};
      tail = &f->filter_over;
    } else if (auto* s = std::get_if<Expr::FunctionCallStar>(&n.v)) {
      tail = &s->filter_over;
    }
    if (tail && *tail) {
      if ((*tail)->over_clause) return Err{EngineError::parse("window functions (OVER) are not supported")};
      if ((*tail)->filter_clause)
        return Err{EngineError::parse("FILTER clause on aggregate functions is not supported")};
    }
    return Unit{};
  });
}

EngineStatus refuse_unsupported_nulls_placement(const std::vector<parser::SortedColumn>& terms) {
  for (auto& t : terms) {
    if (!t.nulls) continue;
    const bool desc = t.order == SortDirection::Desc;
    const bool first = *t.nulls == parser::NullsPlacement::First;
    // Accepts the placements that match NULL sorting lowest: ASC with NULLS FIRST and DESC with
    // NULLS LAST. For `DESC NULLS FIRST` both flags are true, so it is refused. A term without a
    // direction counts as ASC.
    if (desc == first) {
      return Err{EngineError::parse(std::string("NULLS ") + (first ? "FIRST" : "LAST") + " is not supported with " +
                                    (desc ? "DESC" : "ASC") + " ordering")};
    }
  }
  return Unit{};
}

// The wrapping steps come first because they change whether the SELECT is a compound or VALUES,
// which the rest of the function branches on.
EngineResult<Plan> prepare_select_plan(PlanningContext& ctx, parser::Select select,
                                       const std::vector<OuterQueryReference>& outer, QueryDestination destination) {
  const bool compound = select.body.compounds && !select.body.compounds->empty();
  if (!compound && select.body.select.is_values() && (select.order_by || select.limit)) {
    select = wrap_values(std::move(select));
  }
  if (compound && select.limit && limit_has_parameter(*select.limit)) {
    // Returns before this SELECT's WITH is planned; the clause moved into the subquery along with
    // the compound and is planned there, once.
    return prepare_select_plan(ctx, wrap_compound_for_limit(std::move(select)), outer, std::move(destination));
  }
  if (compound && select.order_by) wrap_values_arms(select);
  std::optional<parser::With> with_copy;
  // The WITH clause's CTEs are in scope for the rest of this SELECT: its arms, their FROM-clause
  // subqueries and (through the plans' table references) their expression subqueries.
  std::optional<CteScopeGuard> scope;
  if (select.with) {
    // Copied first, because plan_ctes consumes the clause while the plan keeps it as written.
    with_copy = parser::copy_with(*select.with);
    MERIDRA_TRY(std::shared_ptr<const CteScope> ctes, plan_ctes(ctx, std::move(*select.with), outer));
    // Installed after plan_ctes has returned the new scope. The guard puts the earlier scope back
    // on each way out, including the error returns below, and leaves defining_cte unchanged.
    scope.emplace(ctx, std::move(ctes), ctx.defining_cte);
  }
  if (!compound) {
    ArmInputs arm{select.limit.get(), std::move(select.order_by), std::move(with_copy)};
    MERIDRA_TRY(SelectPlan plan, prepare_one_select_plan(ctx, std::move(select.body.select), std::move(arm), outer,
                                                         std::move(destination)));
    return Plan{std::move(plan)};
  }
  CompoundSelectPlan out;
  out.left.reserve(select.body.compounds->size());
  // The WITH copy goes to the first arm alone. `destination` is passed without a move, here and in
  // the loop, because later arms need it too.
  MERIDRA_TRY(SelectPlan previous, prepare_one_select_plan(ctx, std::move(select.body.select),
                                                           ArmInputs{nullptr, std::nullopt, std::move(with_copy)},
                                                           outer, destination));
  for (auto& part : *select.body.compounds) {
    MERIDRA_TRY(SelectPlan next,
                prepare_one_select_plan(ctx, std::move(part.select), ArmInputs{}, outer, destination));
    // An operator is stored with the arm on its left: `A UNION B EXCEPT C` gives left = (A,
    // UNION), (B, EXCEPT) and right_most = C.
    out.left.emplace_back(std::move(previous), part.op);
    previous = std::move(next);
  }
  out.right_most = std::move(previous);
  // Comparing with the right-most arm is enough: if the others match its width, they match one
  // another.
  for (auto& [arm, op] : out.left) {
    if (arm.result_columns.size() != out.right_most.result_columns.size()) {
      return Err{EngineError::parse(std::string("SELECTs to the left and right of ") +
                                    parser::compound_operator_text(op) +
                                    " do not have the same number of result columns")};
    }
  }
  if (select.limit) {
    // A limit or offset that is a bare parameter does not get this far, as the wrapping above has
    // already taken it out.
    MERIDRA_TRY(auto limits, plan_compound_limit_offset(*select.limit));
    out.limit = limits.first;
    out.offset = limits.second;
  }
  if (select.order_by) {
    bool values_arm = !out.right_most.values.empty();
    for (auto& [arm, op] : out.left) values_arm = values_arm || !arm.values.empty();
    if (values_arm)
      return Err{EngineError::parse("ORDER BY on a compound SELECT with a VALUES arm is not supported yet")};
    // Has to precede the resolution below, which keeps a term's position and direction but drops
    // its NULLS placement. Names are then matched against the first arm: `SELECT a AS x ... UNION
    // SELECT b ... ORDER BY x` sorts by position 1.
    MERIDRA_CHECK(refuse_unsupported_nulls_placement(*select.order_by));
    MERIDRA_TRY(out.order_by, resolve_order_by_terms(std::move(*select.order_by), out.first_arm()));
  }
  return Plan{std::move(out)};
}

}  // namespace quorl::core
