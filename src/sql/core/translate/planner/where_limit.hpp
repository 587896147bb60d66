// WHERE and LIMIT/OFFSET planning, shared by SELECT, DELETE and UPDATE: a WHERE clause becomes bound
// AND-conjuncts (WhereTerms), LIMIT and OFFSET become constant integers where the text allows it or an
// expression kept for run time (a bound parameter).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "sql/core/translate/planner/binding.hpp"

namespace quorl::core {

// Moves the AND-conjuncts of `e`, left to right, onto `out`; a parenthesized AND is one conjunct.
void split_conjuncts(Expr e, ExprList& out);

// Splits and binds the WHERE expression and appends one term per conjunct; nothing is appended on error.
EngineStatus plan_where_terms(parser::ExprBox where, TableReferences& refs,
                              const std::vector<ResultSetColumn>* result_columns, std::vector<WhereTerm>& terms,
                              const Schema& schema);

struct LimitValue {
  std::optional<std::int64_t> integer;
  std::unique_ptr<Expr> expression;  // set instead of integer for a run-time value
};

// (LIMIT, OFFSET); OFFSET is checked first. Errors "Invalid OFFSET clause", "Invalid LIMIT clause".
EngineResult<std::pair<LimitValue, LimitValue>> plan_limit_offset(const parser::Limit& limit);

// LIMIT and OFFSET planned as above into the four limit fields of a SELECT, DELETE or UPDATE plan; the plan
// is left alone on error.
template <class PlanWithLimit>
EngineStatus set_plan_limit_offset(PlanWithLimit& plan, const parser::Limit& limit) {
  MERIDRA_TRY(auto limits, plan_limit_offset(limit));
  plan.limit = limits.first.integer;
  plan.limit_expr = std::move(limits.first.expression);
  plan.offset = limits.second.integer;
  plan.offset_expr = std::move(limits.second.expression);
  return meridra::common::Unit{};
}

// A compound SELECT's LIMIT: constants only; a number that does not parse gives no value.
EngineResult<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> plan_compound_limit_offset(
    const parser::Limit& limit);

}  // namespace quorl::core
