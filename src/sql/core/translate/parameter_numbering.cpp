/*
 * Walks a parsed statement recursively and registers each parameter it reaches in the caller's
 * table, first giving a bare "?" its number as text. The walk starts at statement, which hands
 * each clause to the helper for its shape; those helpers end in expr, and expr goes back to select
 * for a subquery. The order of the calls in each helper is the numbering, so moving one renumbers
 * the parameters a caller binds. An error ends the walk and may leave the tree partly rewritten.
 */
#include "sql/core/translate/parameter_numbering.hpp"

#include <set>
#include <string>

#include "common/numbers.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;
using parser::Expr;

struct Numberer {
  vdbe::Parameters& params;
  // The highest number taken so far in this statement. It starts at zero, so a leading "?" becomes
  // 1 whatever the caller's table already holds.
  std::size_t largest = 0;

  EngineStatus variable(Expr::Variable& v) {
    // The lexer keeps "?NNN" as its digits and "?" as the empty text.
    if (v.text.empty()) {
      // After ?5 the largest is 5, so the next bare "?" gets the text "6".
      v.text = std::to_string(largest + 1);
    } else if (auto n = meridra::common::parse_int64(v.text); n && *n > 0) {
      // Only positive numbers get here, so the cast to an unsigned type cannot wrap.
      largest = std::max(largest, static_cast<std::size_t>(*n));
    }
    // The text is final by now, so a bare "?" is registered under its number. The returned index
    // matters most for a name, whose text gives no number: it raises the largest, and a later "?"
    // goes past it.
    MERIDRA_TRY(std::size_t index, params.push(v.text));
    largest = std::max(largest, index);
    return Unit{};
  }

  // Children in written order (the expression walk's order), then the SELECT of a subquery, which the
  // expression walk does not enter and which is written after its left operand.
  EngineStatus expr(Expr& e) {
    if (auto* v = std::get_if<Expr::Variable>(&e.v)) return variable(*v);
    MERIDRA_CHECK(for_each_child(e, [this](Expr& child) { return expr(child); }));
    if (auto* x = std::get_if<Expr::Exists>(&e.v); x && x->select) return select(*x->select);
    if (auto* q = std::get_if<Expr::Subquery>(&e.v); q && q->select) return select(*q->select);
    // In `? IN (SELECT ?)` the child walk above has already made the left operand 1, so the one in
    // the select becomes 2.
    if (auto* in = std::get_if<Expr::InSelect>(&e.v); in && in->rhs) return select(*in->rhs);
    return Unit{};
  }
  // An empty box is a success, so callers can pass optional clauses without testing them.
  EngineStatus box(parser::ExprBox& b) { return b ? expr(*b) : EngineStatus{Unit{}}; }
  EngineStatus list(parser::ExprList& l) {
    for (auto& e : l) MERIDRA_CHECK(expr(e));
    return Unit{};
  }
  EngineStatus sorted(std::vector<parser::SortedColumn>& l) {
    for (auto& c : l) MERIDRA_CHECK(expr(c.expr));
    return Unit{};
  }
  EngineStatus window(parser::Window& w) {
    if (w.partition_by) MERIDRA_CHECK(list(*w.partition_by));
    if (w.order_by) MERIDRA_CHECK(sorted(*w.order_by));
    if (w.frame_clause) {
      MERIDRA_CHECK(box(w.frame_clause->start.expr));
      if (w.frame_clause->end) MERIDRA_CHECK(box(w.frame_clause->end->expr));
    }
    return Unit{};
  }
  EngineStatus source(parser::TableSource& s) {
    if (auto* call = std::get_if<parser::TableSource::TableCall>(&s.v); call && call->args) return list(*call->args);
    if (auto* sub = std::get_if<parser::TableSource::SubSelect>(&s.v); sub && sub->select) return select(*sub->select);
    if (auto* par = std::get_if<parser::TableSource::Sub>(&s.v); par && par->from) return from(*par->from);
    return Unit{};
  }
  EngineStatus from(parser::FromClause& f) {
    if (f.select) MERIDRA_CHECK(source(*f.select));
    if (f.joins) {
      for (auto& j : *f.joins) {
        MERIDRA_CHECK(source(j.table));
        // Besides skipping constraints without an expression, the test guards std::get, which
        // throws when the variant holds something else. In `a JOIN f(?) ON x = ?` the call's
        // argument is 1 and the condition's is 2.
        if (j.constraint && j.constraint->is_on()) MERIDRA_CHECK(expr(std::get<Expr>(j.constraint->v)));
      }
    }
    return Unit{};
  }
  EngineStatus core(parser::SelectCore& c) {
    if (auto* rows = std::get_if<std::vector<parser::ExprList>>(&c.v)) {
      // Row by row: `VALUES (?, ?), (?, ?)` gives 1 and 2, then 3 and 4.
      for (auto& r : *rows) MERIDRA_CHECK(list(r));
      return Unit{};
    }
    auto& in = *std::get<std::unique_ptr<parser::SelectInner>>(c.v);
    for (auto& col : in.columns) {
      if (auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&col.v)) MERIDRA_CHECK(expr(e->expr));
    }
    if (in.from) MERIDRA_CHECK(from(*in.from));
    MERIDRA_CHECK(box(in.where_clause));
    if (in.group_by) {
      MERIDRA_CHECK(list(in.group_by->exprs));
      MERIDRA_CHECK(box(in.group_by->having));
    }
    if (in.window_clause) {
      for (auto& w : *in.window_clause) MERIDRA_CHECK(window(w.window));
    }
    return Unit{};
  }
  EngineStatus with(parser::With& w) {
    for (auto& c : w.ctes) {
      if (c.select) MERIDRA_CHECK(select(*c.select));
    }
    return Unit{};
  }
  EngineStatus limit(std::unique_ptr<parser::Limit>& l) {
    if (!l) return Unit{};
    MERIDRA_CHECK(expr(l->expr));
    return box(l->offset);
  }
  EngineStatus select(parser::Select& s) {
    if (s.with) MERIDRA_CHECK(with(*s.with));
    MERIDRA_CHECK(core(s.body.select));
    if (s.body.compounds) {
      for (auto& c : *s.body.compounds) MERIDRA_CHECK(core(c.select));
    }
    // ORDER BY and LIMIT belong to the whole compound, so they follow its last arm: `SELECT ?
    // UNION SELECT ? LIMIT ?` gives 1, 2 and 3.
    if (s.order_by) MERIDRA_CHECK(sorted(*s.order_by));
    return limit(s.limit);
  }
  EngineStatus returning(std::optional<std::vector<parser::SelectColumn>>& r) {
    if (!r) return Unit{};
    for (auto& col : *r) {
      if (auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&col.v)) MERIDRA_CHECK(expr(e->expr));
    }
    return Unit{};
  }
  EngineStatus upsert(std::unique_ptr<parser::Upsert>& u) {
    // Each clause of the chain is finished, from conflict target to the WHERE of its action,
    // before the next one starts.
    for (parser::Upsert* p = u.get(); p; p = p->next.get()) {
      if (p->index) {
        MERIDRA_CHECK(sorted(p->index->targets));
        MERIDRA_CHECK(box(p->index->where_clause));
      }
      if (p->do_clause) {
        for (auto& set : p->do_clause->sets) MERIDRA_CHECK(expr(set.expr));
        MERIDRA_CHECK(box(p->do_clause->where_clause));
      }
    }
    return Unit{};
  }

  EngineStatus statement(parser::ParsedStatement& stmt) {
    using S = parser::ParsedStatement;
    if (auto* s = stmt.get<S::Select>(); s && s->select) return select(*s->select);
    if (auto* ins = stmt.get<S::Insert>()) {
      if (ins->with) MERIDRA_CHECK(with(*ins->with));
      if (ins->body.select) MERIDRA_CHECK(select(*ins->body.select));
      MERIDRA_CHECK(upsert(ins->body.upsert));
      return returning(ins->returning);
    }
    if (auto* up = stmt.get<S::Update>()) {
      if (up->with) MERIDRA_CHECK(with(*up->with));
      for (auto& set : up->sets) MERIDRA_CHECK(expr(set.expr));
      if (up->from) MERIDRA_CHECK(from(*up->from));
      MERIDRA_CHECK(box(up->where_clause));
      // RETURNING is written before ORDER BY and LIMIT: `UPDATE t SET a = ? WHERE b = ? RETURNING
      // ? LIMIT ?` gives 1 to 4 in that order.
      MERIDRA_CHECK(returning(up->returning));
      if (up->order_by) MERIDRA_CHECK(sorted(*up->order_by));
      return limit(up->limit);
    }
    if (auto* del = stmt.get<S::Delete>()) {
      if (del->with) MERIDRA_CHECK(with(*del->with));
      MERIDRA_CHECK(box(del->where_clause));
      MERIDRA_CHECK(returning(del->returning));
      if (del->order_by) MERIDRA_CHECK(sorted(*del->order_by));
      return limit(del->limit);
    }
    // Other kinds of statement succeed with nothing registered.
    return Unit{};
  }
};

}  // namespace

// Rewrites `stmt` in place. A second call would find the numbers already written and change no
// text.
EngineStatus number_statement_parameters(parser::ParsedStatement& stmt, vdbe::Parameters& parameters) {
  Numberer n{parameters};
  return n.statement(stmt);
}

}  // namespace quorl::core
