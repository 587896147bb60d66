/*
 * Builds a SELECT's list of aggregate calls and tells which of them an expression uses.
 * collect_expr_aggregates visits the nodes of an expression, matches each against the entries
 * already present, and appends a new entry through add_aggregate when an unmatched call resolves
 * to an aggregate function. The bits of the returned mask are positions in that list, so entries
 * must not be reordered or removed while masks are in use.
 */
#include "sql/core/translate/planner/aggregates.hpp"

#include "sql/core/functions/resolve_function.hpp"
#include "sql/core/schema/expr_equivalence.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;

}  // namespace

EngineError external_aggregate_args_error() { return EngineError::internal("args missing for external aggregate"); }

EngineError distinct_aggregate_arity_error() {
  return EngineError::parse("DISTINCT aggregate functions must have exactly one argument");
}

std::string function_name_for_lookup(std::string_view written) { return normalize_ident(written); }

std::size_t add_aggregate(std::vector<Aggregate>& aggregates, AggFunc func, ExprList args, const Expr& call,
                          bool distinct) {
  // The entry owns a copy of the call, so later changes to the source expression do not affect
  // matching.
  aggregates.push_back(Aggregate{std::move(func), std::move(args), parser::copy_expr(call),
                                 distinct ? PlanDistinctness::make_distinct() : PlanDistinctness::non_distinct()});
  return aggregates.size() - 1;
}

ExprList star_call_arguments() {
  ExprList args;
  // The constant is never NULL, so count over it counts every row.
  args.push_back(Expr::literal(parser::Literal::Kind::Numeric, "1"));
  return args;
}

// The same list is passed for each expression of the SELECT. After an error, entries added earlier
// in the walk remain in it.
EngineResult<AggregateMask> collect_expr_aggregates(const Expr& e, std::vector<Aggregate>& aggregates) {
  AggregateMask mask;
  MERIDRA_CHECK(visit_expr(e, [&](const Expr& n) -> EngineStatus {
    // Starting from an empty list, sum(a) + sum(a) adds entry 0 once, and the second call just
    // sets bit 0 again.
    for (std::size_t i = 0; i < aggregates.size(); ++i) {
      if (expressions_equivalent(n, aggregates[i].original_expr)) {
        mask.set(i);
        return Unit{};
      }
    }
    if (auto* f = std::get_if<Expr::FunctionCall>(&n.v)) {
      const std::size_t argc = f->args ? f->args->size() : 0;
      auto resolved = resolve_function(function_name_for_lookup(f->name.text), argc);
      // An unknown function or a scalar one is passed over here without an error.
      if (!resolved.ok() || !resolved->agg()) return Unit{};
      const bool distinct = f->distinctness == parser::Distinctness::Distinct;
      // Both count(DISTINCT a, b) and a DISTINCT call without arguments are refused.
      if (distinct && argc != 1) return Err{distinct_aggregate_arity_error()};
      ExprList args = f->args ? parser::copy_expr_list(*f->args) : ExprList{};
      mask.set(add_aggregate(aggregates, *resolved->agg(), std::move(args), n, distinct));
      return Unit{};
    }
    if (auto* f = std::get_if<Expr::FunctionCallStar>(&n.v)) {
      auto resolved = resolve_function(function_name_for_lookup(f->name.text), 0);
      if (!resolved.ok() || !resolved->agg()) return Unit{};
      mask.set(add_aggregate(aggregates, *resolved->agg(), star_call_arguments(), n, false));
    }
    return Unit{};
  }));
  return mask;
}

}  // namespace quorl::core
