#include "sql/core/translate/planner/where_limit.hpp"

#include "sql/core/translate/planner/rewrite.hpp"
#include "sql/core/types/numeric_literal.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;

// A written number is unsigned (a minus is a unary operator). Its value as the number it reads as (hex
// included); a real counts when it holds an integer exactly (2.0); anything else has no integer value
// (2.5, or an integer too large for 64 bits).
std::optional<std::int64_t> literal_integer(const Expr& e) {
  auto* l = std::get_if<Expr::Literal>(&e.v);
  if (!l || l->literal.kind != parser::Literal::Kind::Numeric) return std::nullopt;
  auto v = parse_numeric_literal(l->literal.text);
  if (!v.ok()) return std::nullopt;
  if (v->is_integer()) return v->as_integer();
  if (v->is_float()) {
    const double d = v->as_float();
    if (d >= -9.2233720368547758e18 && d < 9.2233720368547758e18 &&
        d == static_cast<double>(static_cast<std::int64_t>(d))) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

bool is_numeric_literal(const Expr& e) {
  auto* l = std::get_if<Expr::Literal>(&e.v);
  return l && l->literal.kind == parser::Literal::Kind::Numeric;
}

// The operand of a unary minus over a numeric literal, or null.
const Expr* negated_literal(const Expr& e) {
  auto* u = std::get_if<Expr::Unary>(&e.v);
  if (!u || u->op != parser::UnaryOperator::Negative || !is_numeric_literal(*u->expr)) return nullptr;
  return u->expr.get();
}

std::optional<std::int64_t> negate(std::optional<std::int64_t> v) {
  if (!v) return std::nullopt;
  // The text is non-negative, so only the smallest integer has no negation; it cannot be written as a
  // positive 64-bit literal either, so the negation always fits.
  return -*v;
}

enum class Form { Integer, NoValue, Expression, Invalid };

// A written LIMIT or OFFSET that is no integer (2.5): refused as the run-time conversion of a bound value
// refuses it, rather than read as 0.
EngineError datatype_mismatch() { return EngineError::parse("datatype mismatch"); }

// Classifies one LIMIT or OFFSET expression; booleans only where allowed.
std::pair<Form, std::optional<std::int64_t>> classify(const Expr& e, bool allow_boolean) {
  if (allow_boolean) {
    if (auto b = boolean_identifier(e)) return {Form::Integer, *b ? 1 : 0};
  }
  if (is_numeric_literal(e)) {
    auto v = literal_integer(e);
    return {v ? Form::Integer : Form::NoValue, v};
  }
  if (auto* operand = negated_literal(e)) {
    auto v = negate(literal_integer(*operand));
    return {v ? Form::Integer : Form::NoValue, v};
  }
  if (e.is<Expr::Variable>()) return {Form::Expression, std::nullopt};
  return {Form::Invalid, std::nullopt};
}

}  // namespace

void split_conjuncts(Expr e, ExprList& out) {
  if (auto* b = std::get_if<Expr::Binary>(&e.v); b && b->op == parser::Operator::And) {
    split_conjuncts(std::move(*b->lhs), out);
    split_conjuncts(std::move(*b->rhs), out);
    return;
  }
  out.push_back(std::move(e));
}

EngineStatus plan_where_terms(parser::ExprBox where, TableReferences& refs,
                              const std::vector<ResultSetColumn>* result_columns, std::vector<WhereTerm>& terms,
                              const Schema& schema) {
  if (!where) return meridra::common::Unit{};
  ExprList conjuncts;
  split_conjuncts(std::move(*where), conjuncts);
  for (auto& c : conjuncts) MERIDRA_CHECK(bind_column_references(c, BindingContext{refs, result_columns, schema}));
  for (auto& c : conjuncts) terms.push_back(WhereTerm{std::move(c), std::nullopt, false});
  return meridra::common::Unit{};
}

EngineResult<std::pair<LimitValue, LimitValue>> plan_limit_offset(const parser::Limit& limit) {
  LimitValue offset;
  if (!limit.offset) {
    offset.integer = 0;
  } else {
    auto [form, v] = classify(*limit.offset, false);
    switch (form) {
      case Form::Integer: offset.integer = v; break;
      case Form::NoValue: return Err{datatype_mismatch()};
      case Form::Expression: offset.expression = std::make_unique<Expr>(parser::copy_expr(*limit.offset)); break;
      case Form::Invalid: return Err{EngineError::parse("Invalid OFFSET clause")};
    }
  }
  LimitValue lim;
  auto [form, v] = classify(limit.expr, true);
  switch (form) {
    case Form::Integer: lim.integer = v; break;
    case Form::NoValue: return Err{datatype_mismatch()};
    case Form::Expression: lim.expression = std::make_unique<Expr>(parser::copy_expr(limit.expr)); break;
    case Form::Invalid: return Err{EngineError::parse("Invalid LIMIT clause")};
  }
  return std::make_pair(std::move(lim), std::move(offset));
}

EngineResult<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> plan_compound_limit_offset(
    const parser::Limit& limit) {
  std::optional<std::int64_t> offset = 0;
  if (limit.offset) {
    auto [form, v] = classify(*limit.offset, false);
    if (form == Form::Expression || form == Form::Invalid) return Err{EngineError::parse("Invalid OFFSET clause")};
    if (form == Form::NoValue) return Err{datatype_mismatch()};
    offset = v;
  }
  auto [form, v] = classify(limit.expr, true);
  if (form == Form::Expression || form == Form::Invalid) return Err{EngineError::parse("Invalid LIMIT clause")};
  if (form == Form::NoValue) return Err{datatype_mismatch()};
  return std::make_pair(v, offset);
}

}  // namespace quorl::core
