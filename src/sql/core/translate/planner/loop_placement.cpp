/*
 * Works out which tables an expression reads and what that means for its place in the nested
 * loops. The walks do not enter subquery bodies, so a table read only inside one goes unseen. Two
 * numberings are in use: the mask counts tables by position in the joined tables, the placement
 * functions by position in the join order.
 */
#include "sql/core/translate/planner/loop_placement.hpp"

#include "sql/core/functions/resolve_function.hpp"
#include "sql/core/translate/planner/aggregates.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;

}  // namespace

std::optional<std::size_t> join_position(const std::vector<JoinOrderMember>& order, TableReferenceId id) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].table_id == id) return i;
  }
  return std::nullopt;
}

// A rowid ties an expression to its table just as a column does.
std::optional<TableReferenceId> referenced_table(const Expr& n) {
  if (auto* c = std::get_if<Expr::Column>(&n.v)) return c->table;
  if (auto* r = std::get_if<Expr::RowId>(&n.v)) return r->table;
  return std::nullopt;
}

EngineStatus table_mask_from_expr(const Expr& e, const TableReferences& refs, TableBitSet& mask) {
  return visit_expr(e, [&](const Expr& n) -> EngineStatus {
    auto id = referenced_table(n);
    if (!id) return Unit{};
    if (auto pos = refs.joined_position(*id)) {
      if (!TableBitSet::table_position_fits(*pos)) return Err{EngineError::internal("table_no must be less than 127")};
      mask.add_table(*pos);
      return Unit{};
    }
    // An enclosing query's table sets no bit; an id found in neither list is an error.
    for (auto& o : refs.outer_query_refs) {
      if (o.internal_id == *id) return Unit{};
    }
    return Err{EngineError::parse("table not found in joined_tables")};
  });
}

EngineResult<EvalPosition> expr_eval_loop(const Expr& e, const std::vector<JoinOrderMember>& join_order) {
  EvalPosition acc;
  MERIDRA_CHECK(visit_expr(e, [&](const Expr& n) -> EngineStatus {
    auto id = referenced_table(n);
    if (!id) return Unit{};
    // With join order t2, t1, the expression t1.a = t2.b gives 1 for t1, then 0 for t2, which does
    // not lower it: loop 1. An id missing from the order becomes SIZE_MAX, which no position
    // exceeds.
    const std::size_t p = join_position(join_order, *id).value_or(SIZE_MAX);
    if (acc.before_loops || p > acc.loop) acc = EvalPosition::at_loop(p);
    return Unit{};
  }));
  return acc;
}

EngineResult<bool> lookup_join_order_entry(const Expr& e, const std::vector<JoinOrderMember>& join_order,
                                           std::size_t position) {
  bool ok = true;
  MERIDRA_CHECK(visit_expr(e, [&](const Expr& n) -> EngineStatus {
    if (auto id = referenced_table(n)) {
      auto p = join_position(join_order, *id);
      if (!p) return Err{EngineError::internal("table not found in join_order")};
      // The bound is inclusive: with position 1, tables at 0 and 1 pass and one at 2 does not. The
      // walk goes on after a no, so a later unknown table or function still returns an error.
      ok = ok && *p <= position;
    } else if (auto* f = std::get_if<Expr::FunctionCall>(&n.v)) {
      MERIDRA_TRY(Func func, resolve_function(function_name_for_lookup(f->name.text), f->args ? f->args->size() : 0));
      ok = ok && func.is_deterministic();
    }
    return Unit{};
  }));
  return ok;
}

bool expr_is_deterministic(const Expr& e) {
  bool deterministic = true;
  auto status = visit_expr(e, [&](const Expr& n) -> EngineStatus {
    // The body is not walked, so nothing in it can vouch for a repeatable result.
    if (n.is<Expr::Exists>() || n.is<Expr::InSelect>() || n.is<Expr::Subquery>()) {
      deterministic = false;
    } else if (auto* f = std::get_if<Expr::FunctionCall>(&n.v)) {
      auto func = resolve_function(function_name_for_lookup(f->name.text), f->args ? f->args->size() : 0);
      // Aggregates are read from their accumulators, so two occurrences agree; an unknown function may be
      // an extension's, which is never taken as deterministic.
      if (!func.ok() || (!func->agg() && !func->is_deterministic())) deterministic = false;
    }
    return Unit{};
  });
  return deterministic && status.ok();
}

}  // namespace quorl::core
