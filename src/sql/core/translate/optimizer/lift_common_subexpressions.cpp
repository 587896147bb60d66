/*
 * Each term whose top node is an OR is taken apart into arms and each arm into AND conjuncts, the
 * conjuncts found in every arm are collected, and the term is rebuilt from what is left. The
 * helpers consume and return expressions by value, so the driver hands them a copy and replaces
 * the term only once something shared is found.
 */
#include "sql/core/translate/optimizer/lift_common_subexpressions.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/schema/expr_equivalence.hpp"
#include "sql/parser/ast/copy.hpp"
#include "sql/parser/ast/equality.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using parser::Operator;

// Operands come out left to right; a parenthesized operand is kept whole, even if it holds the
// same operator.
void flatten(Expr e, Operator op, ExprList& out) {
  if (auto* b = std::get_if<Expr::Binary>(&e.v); b && b->op == op) {
    flatten(std::move(*b->lhs), op, out);
    flatten(std::move(*b->rhs), op, out);
    return;
  }
  out.push_back(std::move(e));
}

// Counts the levels removed so that wrap_parens can put them back: ((A AND B)) gives A AND B and
// 2. A parenthesized list such as (x, y) is an error.
EngineResult<std::pair<Expr, std::size_t>> strip_single_parens(Expr e) {
  std::size_t levels = 0;
  while (auto* p = std::get_if<Expr::Parenthesized>(&e.v)) {
    if (p->exprs.size() != 1) return Err{EngineError::parse("expected single expression in parentheses")};
    // Moved out first, because assigning to e destroys the node that owns the inner expression.
    Expr inner = std::move(p->exprs.front());
    e = std::move(inner);
    ++levels;
  }
  return std::make_pair(std::move(e), levels);
}

// Builds a left-deep tree: a, b, c become (a op b) op c.
Expr join_with(ExprList list, Operator op) {
  MERIDRA_INVARIANT(!list.empty(), "cannot join an empty expression list");
  Expr out = std::move(list.front());
  for (std::size_t i = 1; i < list.size(); ++i) {
    out = Expr{Expr::Binary{parser::box(std::move(out)), op, parser::box(std::move(list[i]))}};
  }
  return out;
}

Expr wrap_parens(Expr e, std::size_t levels) {
  for (std::size_t i = 0; i < levels; ++i) {
    ExprList one;
    one.push_back(std::move(e));
    e = Expr{Expr::Parenthesized{std::move(one)}};
  }
  return e;
}

}  // namespace

EngineStatus lift_common_subexpressions(std::vector<WhereTerm>& terms) {
  for (std::size_t i = 0; i < terms.size(); ++i) {
    auto* b = std::get_if<Expr::Binary>(&terms[i].expr.v);
    if (!b || b->op != Operator::Or) continue;
    ExprList arms_raw;
    flatten(parser::copy_expr(terms[i].expr), Operator::Or, arms_raw);
    MERIDRA_INVARIANT(arms_raw.size() >= 2, "an OR has at least two arms");
    std::vector<std::pair<ExprList, std::size_t>> arms;
    for (auto& a : arms_raw) {
      MERIDRA_TRY(auto stripped, strip_single_parens(std::move(a)));
      ExprList conjuncts;
      flatten(std::move(stripped.first), Operator::And, conjuncts);
      arms.emplace_back(std::move(conjuncts), stripped.second);
    }
    // A copy, since the first arm's own conjuncts are still needed for the rebuild.
    ExprList common = parser::copy_expr_list(arms.front().first);
    for (std::size_t k = 1; k < arms.size(); ++k) {
      ExprList kept;
      for (auto& c : common) {
        if (std::any_of(arms[k].first.begin(), arms[k].first.end(),
                        [&](const Expr& x) { return expressions_equivalent(c, x); })) {
          kept.push_back(std::move(c));
        }
      }
      common = std::move(kept);
    }
    if (common.empty()) continue;
    ExprList new_arms;
    bool implied = false;
    for (auto& [conjuncts, levels] : arms) {
      ExprList rest;
      for (auto& c : conjuncts) {
        // A conjunct matched above only by equivalence stays in its arm, where it merely repeats
        // the lifted term.
        if (std::none_of(common.begin(), common.end(), [&](const Expr& x) { return parser::expr_eq(c, x); })) {
          rest.push_back(std::move(c));
        }
      }
      // In A OR (A AND B) the first arm is left empty, so A alone decides the term.
      if (rest.empty()) {
        implied = true;
        break;
      }
      new_arms.push_back(wrap_parens(join_with(std::move(rest), Operator::And), levels));
    }
    const auto from_outer_join = terms[i].from_outer_join;
    if (implied) {
      terms[i].consumed = true;
    } else {
      MERIDRA_INVARIANT(new_arms.size() >= 2, "an OR keeps at least two arms");
      terms[i].expr = join_with(std::move(new_arms), Operator::Or);
    }
    // Appending may reallocate the vector, so terms[i] is finished first. The outer loop rereads
    // the size and visits these terms too.
    for (auto& c : common) terms.push_back(WhereTerm{std::move(c), from_outer_join, false});
  }
  return meridra::common::Unit{};
}

}  // namespace quorl::core
