#include "sql/core/translate/emitter/loop/loop_terms.hpp"

#include <algorithm>

#include "sql/core/translate/expr/condition.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;

// The loop position at which a WHERE term is tested, or none when it is tested before the loops.
EngineResult<std::optional<std::size_t>> term_position(const WhereTerm& term,
                                                       const std::vector<JoinOrderMember>& order) {
  const std::size_t last = order.size() - 1;
  if (term.from_outer_join)
    return std::optional<std::size_t>(join_position(order, *term.from_outer_join).value_or(last));
  // A subquery may read any table of this query (its names are bound only when it is emitted), so a term
  // holding one is tested in the innermost loop, where every table has its row (a correlated subquery
  // read a table whose loop had not yet started).
  if (expr_contains_subquery(term.expr)) return std::optional<std::size_t>(last);
  MERIDRA_TRY(EvalPosition pos, expr_eval_loop(term.expr, order));
  if (pos.before_loops) return std::optional<std::size_t>{};
  return std::optional<std::size_t>(std::min(last, pos.loop));
}

}  // namespace

EngineStatus emit_loop_terms(LoopNest& nest, std::size_t k, bool on_terms) {
  ProgramBuilder& b = nest.b;
  for (auto& term : nest.terms) {
    if (term.consumed || term.from_outer_join.has_value() != on_terms) continue;
    MERIDRA_TRY(auto pos, term_position(term, nest.order));
    if (!pos || *pos != k) continue;
    BranchOffset y = b.allocate_label();
    const TableLoopLabels& l = nest.ctx.loop_labels[nest.order[k].original_idx];
    MERIDRA_CHECK(translate_condition_expr(b, &nest.refs, term.expr, ConditionMetadata{false, y, l.next_row},
                                           nest.ctx.resolver));
    b.resolve_label_checked(y);
  }
  return Unit{};
}

}  // namespace quorl::core
