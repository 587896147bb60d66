#include "sql/core/translate/optimizer/optimizer.hpp"

#include <algorithm>

#include "common/trace.hpp"
#include "sql/core/translate/expr/literal_value.hpp"
#include "sql/core/translate/optimizer/access_path.hpp"
#include "sql/core/translate/optimizer/lift_common_subexpressions.hpp"
#include "sql/core/translate/plan/plan_copy.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/rewrite.hpp"
#include "sql/core/translate/planner/where_limit.hpp"
#include "sql/core/types/numeric.hpp"
#include "sql/core/types/numeric_literal.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;

struct Rewriter {
  std::size_t next_parameter = 1;
  EngineStatus operator()(Expr& e) { return rewrite_tree(e, next_parameter); }
  EngineStatus operator()(std::unique_ptr<Expr>& e) { return e ? (*this)(*e) : EngineStatus{Unit{}}; }
  EngineStatus list(ExprList& l) {
    for (auto& e : l) MERIDRA_CHECK((*this)(e));
    return Unit{};
  }
  EngineStatus order(std::optional<std::vector<OrderByItem>>& items) {
    if (items) {
      for (auto& i : *items) MERIDRA_CHECK((*this)(i.expr));
    }
    return Unit{};
  }
  // A term that is a BETWEEN becomes two terms, one per comparison, so that each may bound a seek as the
  // same comparisons written with AND do (x BETWEEN 10 AND 20 reads the rows of 10 to 20 and no others).
  EngineStatus terms(std::vector<WhereTerm>& t) {
    std::vector<WhereTerm> out;
    out.reserve(t.size());
    for (auto& w : t) {
      const bool between = is_between(w.expr);
      MERIDRA_CHECK((*this)(w.expr));
      if (!between) {
        out.push_back(std::move(w));
        continue;
      }
      Expr e = std::move(w.expr);
      while (auto* p = std::get_if<Expr::Parenthesized>(&e.v)) {
        Expr inner = std::move(p->exprs.front());
        e = std::move(inner);
      }
      ExprList parts;
      split_conjuncts(std::move(e), parts);
      for (auto& part : parts) out.push_back(WhereTerm{std::move(part), w.from_outer_join, w.consumed});
    }
    t = std::move(out);
    return Unit{};
  }

 private:
  static bool is_between(const Expr& e) {
    const Expr* n = &e;
    while (auto* p = std::get_if<Expr::Parenthesized>(&n->v)) {
      if (p->exprs.size() != 1) return false;
      n = &p->exprs.front();
    }
    auto* b = std::get_if<Expr::Between>(&n->v);
    return b && !b->negated;
  }
};

// Marks constant-true terms consumed; a constant-false term outside an ON clause consumes every term and
// reports that nothing can match.
bool apply_constant_conditions(std::vector<WhereTerm>& terms) {
  for (auto& t : terms) {
    auto truth = constant_truth(t.expr);
    if (truth == ConstantTruth::AlwaysTrue) {
      t.consumed = true;
    } else if (truth == ConstantTruth::AlwaysFalse && !t.from_outer_join) {
      for (auto& all : terms) all.consumed = true;
      return true;
    }
  }
  return false;
}

// A literal is folded by the reading the run time gives it as a condition, so a constant WHERE keeps or
// drops the rows the same WHERE over a column holding that value would (' 12' and '1abc' are true).
std::optional<ConstantTruth> literal_truth(const parser::Literal& l) {
  std::optional<Value> v;
  if (l.kind == parser::Literal::Kind::Numeric) {
    if (auto parsed = parse_numeric_literal(l.text); parsed.ok()) v = std::move(*parsed);
  } else if (l.kind == parser::Literal::Kind::String) {
    v = Value::text(string_literal_value(l.text));
  }
  if (!v) return std::nullopt;
  auto t = value_truth(*v);
  if (!t) return std::nullopt;
  return *t ? ConstantTruth::AlwaysTrue : ConstantTruth::AlwaysFalse;
}

ConstantTruth negate(ConstantTruth t) {
  return t == ConstantTruth::AlwaysTrue ? ConstantTruth::AlwaysFalse : ConstantTruth::AlwaysTrue;
}

EngineStatus optimize_single_target(TableReferences& refs, std::vector<WhereTerm>& terms,
                                    std::optional<std::vector<OrderByItem>>& order_by, const Schema& schema) {
  if (refs.joined_tables.empty()) return Unit{};
  std::optional<GroupBy> no_group_by;
  MERIDRA_CHECK(optimize_table_access(refs, schema, terms, order_by, no_group_by));
  return Unit{};
}

}  // namespace

std::optional<ConstantTruth> constant_truth(const Expr& e) {
  if (auto* b = std::get_if<Expr::Binary>(&e.v)) {
    if (b->op != parser::Operator::And && b->op != parser::Operator::Or) return std::nullopt;
    auto l = constant_truth(*b->lhs);
    auto r = constant_truth(*b->rhs);
    if (b->op == parser::Operator::And) {
      if (l == ConstantTruth::AlwaysFalse || r == ConstantTruth::AlwaysFalse) return ConstantTruth::AlwaysFalse;
      if (l == ConstantTruth::AlwaysTrue && r == ConstantTruth::AlwaysTrue) return ConstantTruth::AlwaysTrue;
      return std::nullopt;
    }
    if (l == ConstantTruth::AlwaysTrue || r == ConstantTruth::AlwaysTrue) return ConstantTruth::AlwaysTrue;
    if (l == ConstantTruth::AlwaysFalse && r == ConstantTruth::AlwaysFalse) return ConstantTruth::AlwaysFalse;
    return std::nullopt;
  }
  if (auto* in = std::get_if<Expr::InList>(&e.v)) {
    if (in->rhs && !in->rhs->empty()) return std::nullopt;
    return in->negated ? ConstantTruth::AlwaysTrue : ConstantTruth::AlwaysFalse;
  }
  if (auto* l = std::get_if<Expr::Literal>(&e.v)) return literal_truth(l->literal);
  if (auto* u = std::get_if<Expr::Unary>(&e.v)) {
    if (u->op == parser::UnaryOperator::Negative) return constant_truth(*u->expr);
    if (u->op == parser::UnaryOperator::Not) {
      auto inner = constant_truth(*u->expr);
      if (inner) return negate(*inner);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

EngineStatus optimize_select(SelectPlan& plan, const Schema& schema) {
  for (auto& t : plan.table_references.joined_tables) {
    if (auto* sub = t.table.subquery(); sub && sub->plan) MERIDRA_CHECK(optimize_plan(*sub->plan, schema));
  }
  Rewriter rw;
  for (auto& c : plan.result_columns) MERIDRA_CHECK(rw(c.expr));
  // Every expression site is rewritten, so no BETWEEN survives into an aggregate's arguments or HAVING.
  for (auto& a : plan.aggregates) {
    MERIDRA_CHECK(rw(a.original_expr));
    MERIDRA_CHECK(rw.list(a.args));
  }
  MERIDRA_CHECK(lift_common_subexpressions(plan.where_clause));
  MERIDRA_CHECK(rw.terms(plan.where_clause));
  if (plan.group_by) {
    MERIDRA_CHECK(rw.list(plan.group_by->exprs));
    if (plan.group_by->having) MERIDRA_CHECK(rw.list(*plan.group_by->having));
  }
  MERIDRA_CHECK(rw.order(plan.order_by));
  for (auto& row : plan.values) MERIDRA_CHECK(rw.list(row));
  MERIDRA_CHECK(rw(plan.limit_expr));
  MERIDRA_CHECK(rw(plan.offset_expr));
  if (apply_constant_conditions(plan.where_clause)) {
    plan.contains_constant_false_condition = true;
    return Unit{};
  }
  MERIDRA_TRY(auto order,
              optimize_table_access(plan.table_references, schema, plan.where_clause, plan.order_by, plan.group_by));
  if (order) plan.join_order = std::move(*order);
  return Unit{};
}

EngineStatus optimize_plan(Plan& plan, const Schema& schema) {
  QUORL_TRACE_SPAN("optimize_plan");
  if (auto* s = plan.select()) return optimize_select(*s, schema);
  if (auto* c = plan.compound()) {
    MERIDRA_CHECK(optimize_select(c->right_most, schema));
    for (auto& [arm, op] : c->left) MERIDRA_CHECK(optimize_select(arm, schema));
    return Unit{};
  }
  if (auto* d = std::get_if<DeletePlan>(&plan.v)) {
    Rewriter rw;
    MERIDRA_CHECK(rw.terms(d->where_clause));
    MERIDRA_CHECK(rw.order(d->order_by));
    for (auto& c : d->result_columns) MERIDRA_CHECK(rw(c.expr));
    MERIDRA_CHECK(rw(d->limit_expr));
    MERIDRA_CHECK(rw(d->offset_expr));
    if (apply_constant_conditions(d->where_clause)) {
      d->contains_constant_false_condition = true;
      return Unit{};
    }
    if (d->table_references.joined_tables.empty()) return Unit{};
    // A seek through an index serves: a DELETE that walks an index collects the rows' keys before it
    // removes a row, so the entries it removes are never those under its walk. It is chosen as a query
    // chooses its read: the rows a range holds are a guess here, and a range that proves wide while its
    // keys are collected turns to a walk of the table (emitter/delete_wide_range.hpp). A walk through a
    // whole index (a covering index read for its smaller rows) saves less than the collecting costs: the
    // table's own walk reads those rows.
    auto& first = d->table_references.joined_tables.front();
    AccessSnapshot snapshot = snapshot_first_table_access(first, d->where_clause, d->order_by);
    MERIDRA_CHECK(optimize_single_target(d->table_references, d->where_clause, d->order_by, schema));
    if (first.op.is_scan() && first.op.index())
      restore_first_table_access(std::move(snapshot), first, d->where_clause, d->order_by);
    return Unit{};
  }
  auto& u = std::get<UpdatePlan>(plan.v);
  Rewriter rw;
  for (auto& [col, e] : u.set_clauses) MERIDRA_CHECK(rw(e));
  if (u.rowid_value) MERIDRA_CHECK(rw(*u.rowid_value));
  MERIDRA_CHECK(rw.terms(u.where_clause));
  MERIDRA_CHECK(rw.order(u.order_by));
  if (u.returning) {
    for (auto& c : *u.returning) MERIDRA_CHECK(rw(c.expr));
  }
  MERIDRA_CHECK(rw(u.limit_expr));
  MERIDRA_CHECK(rw(u.offset_expr));
  if (apply_constant_conditions(u.where_clause)) {
    u.contains_constant_false_condition = true;
    return Unit{};
  }
  if (u.table_references.joined_tables.empty()) return Unit{};
  auto& first = u.table_references.joined_tables.front();
  AccessSnapshot snapshot = snapshot_first_table_access(first, u.where_clause, u.order_by);
  MERIDRA_CHECK(optimize_single_target(u.table_references, u.where_clause, u.order_by, schema));
  if (!access_survives_update(first, u))
    restore_first_table_access(std::move(snapshot), first, u.where_clause, u.order_by);
  return Unit{};
}

AccessSnapshot snapshot_first_table_access(const JoinedTable& table, const std::vector<WhereTerm>& terms,
                                           const std::optional<std::vector<OrderByItem>>& order_by) {
  AccessSnapshot s{{}, std::nullopt, copy_access_operation(table.op)};
  for (auto& t : terms) s.consumed.push_back(t.consumed);
  if (order_by) s.order_by = copy_order_by(*order_by);
  return s;
}

void restore_first_table_access(AccessSnapshot snapshot, JoinedTable& table, std::vector<WhereTerm>& terms,
                                std::optional<std::vector<OrderByItem>>& order_by) {
  table.op = std::move(snapshot.op);
  for (std::size_t i = 0; i < std::min(snapshot.consumed.size(), terms.size()); ++i)
    terms[i].consumed = snapshot.consumed[i];
  order_by = std::move(snapshot.order_by);
}

bool access_survives_update(const JoinedTable& table, const UpdatePlan& plan) {
  if (std::holds_alternative<AccessOperation::RowidEq>(table.op.v)) return true;
  const auto& index = table.op.index();
  if (table.op.is_scan() && !index) return true;
  if (index) {
    for (auto& i : plan.indexes_to_update) {
      if (i->name == index->name) return false;
    }
    return true;
  }
  auto bt = table.table.btree_table();
  if (!bt) return false;
  if (bt->has_rowid) {
    auto alias = rowid_alias_column(table.table);
    if (!alias) return !plan.rowid_value;
    for (auto& [col, e] : plan.set_clauses) {
      if (col == *alias) return false;
    }
    return true;
  }
  for (auto& [col, e] : plan.set_clauses) {
    if (bt->columns[col].primary_key) return false;
  }
  return true;
}

}  // namespace quorl::core
