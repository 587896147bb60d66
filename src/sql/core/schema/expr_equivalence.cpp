/*
 * Decides whether two expressions match by walking both trees together. expressions_equivalent
 * strips redundant parentheses, requires the same node kind and hands over to
 * same_variant_equivalent, which compares the parts and calls back for nested operands. Some
 * parts, such as function arguments and window definitions, go to the parser's own equality
 * instead. No algebra is done beyond swapping the operands of commutative operators, so a false
 * result means no match was recognised, not that the values differ.
 */
#include "sql/core/schema/expr_equivalence.hpp"

#include <optional>
#include <string>

#include "common/numbers.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/core/types/numeric_literal.hpp"
#include "sql/parser/ast/equality.hpp"

namespace quorl::core {

namespace {

using parser::Expr;

bool optional_expr_eq(const parser::ExprBox& a, const parser::ExprBox& b) {
  // Two absent expressions are equal; an absent one never equals a present one.
  if (!a || !b) return !a && !b;
  return parser::expr_eq(*a, *b);
}

bool over_eq(const parser::OverClause& a, const parser::OverClause& b) {
  // A named window and an inline one do not match, even if the name refers to the same definition;
  // names are not resolved here.
  if (a.v.index() != b.v.index()) return false;
  if (a.is_name()) return parser::names_equal(std::get<parser::Name>(a.v), std::get<parser::Name>(b.v));
  return parser::window_eq(std::get<parser::Window>(a.v), std::get<parser::Window>(b.v));
}

bool tail_eq(const parser::FunctionTail& a, const parser::FunctionTail& b) {
  if (!optional_expr_eq(a.filter_clause, b.filter_clause)) return false;
  if (!a.over_clause || !b.over_clause) return !a.over_clause && !b.over_clause;
  return over_eq(*a.over_clause, *b.over_clause);
}

// The same number of the same kind: 1 and 1.0 differ (an integer and a real), as do 2^53 + 1 and
// 2^53.0, which share a double.
bool same_number(const Value& x, const Value& y) {
  // Kinds are compared before values, so an integer is never converted to a double, where distinct
  // large integers can become equal.
  if (x.kind() != y.kind()) return false;
  return x.is_integer() ? x.as_integer() == y.as_integer() : x.as_float() == y.as_float();
}

bool literal_equivalent(const parser::Literal& a, const parser::Literal& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case parser::Literal::Kind::Numeric: {
      // Two literals are one expression when they make the same value of the same kind.
      auto x = parse_numeric_literal(a.text);
      auto y = parse_numeric_literal(b.text);
      // If either text cannot be read as a number, only identical spelling counts as a match.
      if (!x.ok() || !y.ok()) return a.text == b.text;
      return same_number(*x, *y);
    }
    // 'abc' and 'ABC' are different values; only keywords (CURRENT_TIME ...) ignore case.
    case parser::Literal::Kind::String:
      return a.text == b.text;
    case parser::Literal::Kind::Keyword:
      return identifiers_equal(a.text, b.text);
    case parser::Literal::Kind::Blob:
      return a.text == b.text;
    default:
      // For the remaining kinds, having the same kind is enough.
      return true;
  }
}

// The value a minus sign before a numeric literal makes, as translation folds the two into one constant:
// none for any other operand. -9223372036854775808 is the smallest integer, while 9223372036854775808
// alone is a real: the literal's value without its sign does not decide what the negation is.
std::optional<Value> folded_negative_literal(const Expr::Unary& u) {
  if (u.op != parser::UnaryOperator::Negative) return std::nullopt;
  // Only a literal directly under the minus counts; in -(1) the operand is a parenthesised node,
  // so nothing is folded.
  auto* lit = std::get_if<Expr::Literal>(&u.expr->v);
  if (!lit || lit->literal.kind != parser::Literal::Kind::Numeric) return std::nullopt;
  // The sign is parsed together with the digits because negating afterwards would start from a
  // real for 9223372036854775808 and lose the integer result.
  auto v = parse_numeric_literal("-" + lit->literal.text);
  if (!v.ok()) return std::nullopt;
  return *v;
}

bool is_commutative(parser::Operator op) {
  using O = parser::Operator;
  // Subtraction, division and the ordering comparisons are left out because swapping their
  // operands changes the result: a < b is not b < a.
  return op == O::Add || op == O::Multiply || op == O::BitwiseAnd || op == O::BitwiseOr || op == O::Equals ||
         op == O::NotEquals;
}

const Expr& unwrap_single_parenthesis(const Expr& e) {
  const Expr* cur = &e;
  while (auto* p = std::get_if<Expr::Parenthesized>(&cur->v)) {
    // Repeated single parentheses are all removed, so ((a)) becomes a, but a list such as (a, b)
    // is a row value and keeps its node.
    if (p->exprs.size() != 1) break;
    cur = &p->exprs[0];
  }
  return *cur;
}

bool lists_equivalent(const parser::ExprList& a, const parser::ExprList& b) {
  if (a.size() != b.size()) return false;
  // Compared position by position, so (1, 2) and (2, 1) do not match.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!expressions_equivalent(a[i], b[i])) return false;
  }
  return true;
}

bool function_call_equivalent(const Expr::FunctionCall& a, const Expr::FunctionCall& b) {
  // Distinctness has to agree because count(DISTINCT x) and count(x) can give different results.
  if (!equals_ignore_ascii_case(a.name.text, b.name.text) || a.distinctness != b.distinctness) return false;
  if (a.args.has_value() != b.args.has_value()) return false;
  if (a.args) {
    if (a.args->size() != b.args->size()) return false;
    for (std::size_t i = 0; i < a.args->size(); ++i) {
      // Arguments are matched in order through parser::expr_eq rather than this file's matcher, so
      // its operand swapping and parenthesis stripping are not applied from here.
      if (!parser::expr_eq((*a.args)[i], (*b.args)[i])) return false;
    }
  }
  if (a.order_by.has_value() != b.order_by.has_value()) return false;
  if (a.order_by) {
    if (a.order_by->size() != b.order_by->size()) return false;
    for (std::size_t i = 0; i < a.order_by->size(); ++i) {
      if (!parser::sorted_column_eq((*a.order_by)[i], (*b.order_by)[i])) return false;
    }
  }
  if (!a.filter_over || !b.filter_over) return !a.filter_over && !b.filter_over;
  return tail_eq(*a.filter_over, *b.filter_over);
}

bool function_call_star_equivalent(const Expr::FunctionCallStar& a, const Expr::FunctionCallStar& b) {
  if (!equals_ignore_ascii_case(a.name.text, b.name.text)) return false;
  if (!a.filter_over) return !b.filter_over;
  if (!b.filter_over) return false;
  if (!a.filter_over->filter_clause || !b.filter_over->filter_clause) return false;
  if (!expressions_equivalent(*a.filter_over->filter_clause, *b.filter_over->filter_clause)) return false;
  if (a.filter_over->over_clause && b.filter_over->over_clause) {
    return over_eq(*a.filter_over->over_clause, *b.filter_over->over_clause);
  }
  return true;
}

bool same_variant_equivalent(const Expr& a, const Expr& b) {
  // Both nodes must hold the same alternative, which the caller has checked; otherwise the
  // std::get calls on b would throw.
  if (auto* x = std::get_if<Expr::Between>(&a.v)) {
    auto& y = std::get<Expr::Between>(b.v);
    return x->negated == y.negated && expressions_equivalent(*x->lhs, *y.lhs) &&
           expressions_equivalent(*x->start, *y.start) && expressions_equivalent(*x->end, *y.end);
  }
  if (auto* x = std::get_if<Expr::Binary>(&a.v)) {
    auto& y = std::get<Expr::Binary>(b.v);
    if (x->op != y.op) return false;
    if (expressions_equivalent(*x->lhs, *y.lhs) && expressions_equivalent(*x->rhs, *y.rhs)) return true;
    // For a + b * 2 against 2 * b + a, the straight comparison fails at a versus 2 * b; the
    // swapped one pairs a with a and b * 2 with 2 * b, which in turn matches by swapping.
    return is_commutative(x->op) && expressions_equivalent(*x->lhs, *y.rhs) && expressions_equivalent(*x->rhs, *y.lhs);
  }
  if (auto* x = std::get_if<Expr::Case>(&a.v)) {
    auto& y = std::get<Expr::Case>(b.v);
    if (!optional_expr_eq(x->base, y.base) || x->when_then_pairs.size() != y.when_then_pairs.size()) return false;
    // The order of the WHEN branches matters, since CASE takes the first one that applies.
    for (std::size_t i = 0; i < x->when_then_pairs.size(); ++i) {
      if (!expressions_equivalent(x->when_then_pairs[i].first, y.when_then_pairs[i].first) ||
          !expressions_equivalent(x->when_then_pairs[i].second, y.when_then_pairs[i].second)) {
        return false;
      }
    }
    return optional_expr_eq(x->else_expr, y.else_expr);
  }
  if (auto* x = std::get_if<Expr::Cast>(&a.v)) {
    auto& y = std::get<Expr::Cast>(b.v);
    return expressions_equivalent(*x->expr, *y.expr) && x->type_name && y.type_name &&
           equals_ignore_ascii_case(x->type_name->name, y.type_name->name);
  }
  if (auto* x = std::get_if<Expr::Collate>(&a.v)) {
    auto& y = std::get<Expr::Collate>(b.v);
    return expressions_equivalent(*x->expr, *y.expr) && equals_ignore_ascii_case(x->collation, y.collation);
  }
  if (auto* x = std::get_if<Expr::FunctionCall>(&a.v))
    return function_call_equivalent(*x, std::get<Expr::FunctionCall>(b.v));
  if (auto* x = std::get_if<Expr::FunctionCallStar>(&a.v)) {
    return function_call_star_equivalent(*x, std::get<Expr::FunctionCallStar>(b.v));
  }
  if (auto* x = std::get_if<Expr::Id>(&a.v)) return identifiers_equal(x->id.text, std::get<Expr::Id>(b.v).id.text);
  if (auto* x = std::get_if<Expr::Qualified>(&a.v)) {
    auto& y = std::get<Expr::Qualified>(b.v);
    return identifiers_equal(x->table.text, y.table.text) && identifiers_equal(x->column.text, y.column.text);
  }
  if (auto* x = std::get_if<Expr::DoublyQualified>(&a.v)) {
    auto& y = std::get<Expr::DoublyQualified>(b.v);
    return identifiers_equal(x->schema.text, y.schema.text) && identifiers_equal(x->table.text, y.table.text) &&
           identifiers_equal(x->column.text, y.column.text);
  }
  if (auto* x = std::get_if<Expr::InList>(&a.v)) {
    auto& y = std::get<Expr::InList>(b.v);
    return x->negated == y.negated && expressions_equivalent(*x->lhs, *y.lhs) && x->rhs && y.rhs &&
           lists_equivalent(*x->rhs, *y.rhs);
  }
  if (auto* x = std::get_if<Expr::IsNull>(&a.v))
    return expressions_equivalent(*x->expr, *std::get<Expr::IsNull>(b.v).expr);
  if (auto* x = std::get_if<Expr::NotNull>(&a.v)) {
    return expressions_equivalent(*x->expr, *std::get<Expr::NotNull>(b.v).expr);
  }
  if (auto* x = std::get_if<Expr::Unary>(&a.v)) {
    auto& y = std::get<Expr::Unary>(b.v);
    const std::optional<Value> fx = folded_negative_literal(*x);
    const std::optional<Value> fy = folded_negative_literal(y);
    // If either side folds, both must. -9223372036854775808 and -9223372036854775808.0 differ as
    // integer and real, yet comparing their operands alone would match them, because both unsigned
    // literals are reals.
    if (fx || fy) return fx && fy && same_number(*fx, *fy);
    return x->op == y.op && expressions_equivalent(*x->expr, *y.expr);
  }
  if (auto* x = std::get_if<Expr::Literal>(&a.v))
    return literal_equivalent(x->literal, std::get<Expr::Literal>(b.v).literal);
  if (auto* x = std::get_if<Expr::Variable>(&a.v)) {
    const std::string& t = std::get<Expr::Variable>(b.v).text;
    // An empty text never matches, not even another empty one, since it gives nothing to show that
    // two variables are the same parameter.
    return !x->text.empty() && x->text == t;
  }
  if (auto* x = std::get_if<Expr::Parenthesized>(&a.v)) {
    return lists_equivalent(x->exprs, std::get<Expr::Parenthesized>(b.v).exprs);
  }
  // Node kinds without a rule of their own above fall back to the parser's equality.
  return parser::expr_eq(a, b);
}

}  // namespace

bool expressions_equivalent(const Expr& left, const Expr& right) {
  const Expr& a = unwrap_single_parenthesis(left);
  const Expr& b = unwrap_single_parenthesis(right);
  // Names are not resolved against a table, so c and t.c are different node kinds and do not match
  // even when they read the same column.
  if (a.v.index() != b.v.index()) return false;
  return same_variant_equivalent(a, b);
}

}  // namespace quorl::core
