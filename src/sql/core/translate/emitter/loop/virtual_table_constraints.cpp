/*
 * Turns WHERE terms into the constraints offered to a virtual table's module.
 * virtual_table_constraints picks the terms decided at loop k, constraint_from_term finds which
 * side is the table's column and which the value, and value_available says whether that value is
 * known when the loop opens. The nest is only read here: a term is marked consumed elsewhere,
 * found again through the constraint's term_ref.
 */
#include "sql/core/translate/emitter/loop/virtual_table_constraints.hpp"

#include <algorithm>

#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;

// Whether the value side of a constraint at loop k can be computed when that loop opens: it reads only
// tables of outer loops or of an enclosing query, and calls only deterministic functions.
bool value_available(const LoopNest& nest, const Expr& e, std::size_t k) {
  if (!expr_is_deterministic(e)) return false;
  bool ok = true;
  auto status = visit_expr(e, [&](const Expr& n) -> EngineStatus {
    std::optional<TableReferenceId> id = referenced_table(n);
    if (!id) return Unit{};
    // A table at position k or deeper has no current row when loop k opens, and that includes the
    // virtual table itself: at k = 1 only position 0 may be read.
    if (auto p = join_position(nest.order, *id)) {
      if (*p >= k) ok = false;
    } else if (!std::any_of(nest.refs.outer_query_refs.begin(), nest.refs.outer_query_refs.end(),
                            [&](const OuterQueryReference& o) { return o.internal_id == *id; })) {
      ok = false;
    }
    return Unit{};
  });
  return ok && status.ok();
}

// The constraint operator codes of the module interface, and the code of the comparison seen from its
// other side.
std::uint8_t constraint_code(parser::Operator op) {
  switch (op) {
    case parser::Operator::Equals: return 2;
    case parser::Operator::Less: return 4;
    case parser::Operator::LessEquals: return 8;
    case parser::Operator::Greater: return 16;
    case parser::Operator::GreaterEquals: return 32;
    case parser::Operator::NotEquals: return 68;
    default: return 0;
  }
}

// Needed when the column stands on the right: 5 < col is offered as col > 5, so code 4 becomes 16.
// Equality and inequality (2 and 68) read the same from both sides.
std::uint8_t mirror(std::uint8_t c) {
  switch (c) {
    case 4: return 16;
    case 8: return 32;
    case 16: return 4;
    case 32: return 8;
    default: return c;
  }
}

std::optional<VirtualIndexConstraint> constraint_from_term(const LoopNest& nest, const WhereTerm& term,
                                                           std::size_t index, std::size_t k) {
  using R = std::optional<VirtualIndexConstraint>;
  const auto* bin = std::get_if<Expr::Binary>(&term.expr.v);
  if (!bin) return R{};
  const std::uint8_t code = constraint_code(bin->op);
  if (code == 0) return R{};
  auto position_of = [&](TableReferenceId id) { return join_position(nest.order, id).value_or(nest.order.size()); };
  const auto* lc = std::get_if<Expr::Column>(&bin->lhs->v);
  const auto* rc = std::get_if<Expr::Column>(&bin->rhs->v);
  // The low bit is left free for the side of the column: term 3 gives 6 with the column on the
  // left and 7 with it on the right.
  const std::uint32_t ref = static_cast<std::uint32_t>(index * 2);
  if (lc && rc) {
    auto lp = join_position(nest.order, lc->table);
    auto rp = join_position(nest.order, rc->table);
    // Exactly one of the two columns must belong to loop k. A comparison within the same table, or
    // with a column outside the join order, gives no constraint and stays an ordinary test.
    if (!lp || !rp || (*lp == k) == (*rp == k)) return R{};
    if (*lp == k) return R{VirtualIndexConstraint{static_cast<std::uint32_t>(lc->column), code, *rp < k, ref}};
    return R{VirtualIndexConstraint{static_cast<std::uint32_t>(rc->column), mirror(code), *lp < k, ref + 1}};
  }
  if (lc && position_of(lc->table) == k) {
    return R{VirtualIndexConstraint{static_cast<std::uint32_t>(lc->column), code,
                                    value_available(nest, *bin->rhs, k), ref}};
  }
  if (rc && position_of(rc->table) == k) {
    return R{VirtualIndexConstraint{static_cast<std::uint32_t>(rc->column), mirror(code),
                                    value_available(nest, *bin->lhs, k), ref + 1}};
  }
  return R{};
}

}  // namespace

EngineResult<std::vector<VirtualIndexConstraint>> virtual_table_constraints(const LoopNest& nest, std::size_t k) {
  std::vector<VirtualIndexConstraint> constraints;
  for (std::size_t i = 0; i < nest.terms.size(); ++i) {
    const WhereTerm& term = nest.terms[i];
    // An outer join's term is not offered, because it decides whether a row matches rather than
    // whether it is kept.
    if (term.consumed || term.from_outer_join) continue;
    MERIDRA_TRY(EvalPosition pos, expr_eval_loop(term.expr, nest.order));
    if (pos.before_loops || pos.loop != k) continue;
    // A subquery's value is known only in the innermost loop (see the placement of WHERE terms).
    if (k + 1 != nest.order.size() && expr_contains_subquery(term.expr)) continue;
    if (auto c = constraint_from_term(nest, term, i, k)) constraints.push_back(*c);
  }
  return constraints;
}

}  // namespace quorl::core
