// The members of Expr. An expression holds selects (a subquery, EXISTS, IN (SELECT ...)) and a select
// holds expressions: expr.hpp names Select and the select clauses an expression holds (ORDER BY terms,
// FILTER and OVER) without defining them, and select.hpp builds on expr.hpp. Whatever builds, moves or
// destroys an expression node needs the whole tree complete, so it is defined here, above both headers.
#include <optional>
#include <string>
#include <string_view>

#include "common/invariant.hpp"
#include "sql/parser/ast/expr.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

Expr::Expr() : v(Literal{parser::Literal{parser::Literal::Kind::Null, {}}}) {}
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;
Expr::~Expr() = default;

Expr Expr::parenthesized(Expr e) {
  ExprList list;
  list.push_back(std::move(e));
  return Expr{Parenthesized{std::move(list)}};
}
Expr Expr::id(std::string text) { return Expr{Id{parser::Id(std::move(text))}}; }
Expr Expr::json_arrow(Expr lhs, std::string_view op_text, Expr rhs) {
  Operator op = op_text == "->>" ? Operator::ArrowRightShift : Operator::ArrowRight;
  return Expr{Binary{box(std::move(lhs)), op, box(std::move(rhs))}};
}
Expr Expr::cast(Expr e, std::optional<parser::Type> type) { return Expr{Cast{box(std::move(e)), std::move(type)}}; }
Expr Expr::like(Expr lhs, bool negated, PatternOperator op, Expr rhs, std::optional<Expr> escape) {
  return Expr{Like{box(std::move(lhs)), negated, op, box(std::move(rhs)),
                   escape ? box(std::move(*escape)) : nullptr}};
}
Expr Expr::unary(UnaryOperator op, Expr e) { return Expr{Unary{op, box(std::move(e))}}; }
Expr Expr::binary(Expr lhs, TokenKind op, Expr rhs) {
  return Expr{Binary{box(std::move(lhs)), operator_from_token(op), box(std::move(rhs))}};
}
Expr Expr::between(Expr lhs, bool negated, Expr start, Expr end) {
  return Expr{Between{box(std::move(lhs)), negated, box(std::move(start)), box(std::move(end))}};
}
Expr Expr::collate(Expr e, std::string collation) { return Expr{Collate{box(std::move(e)), std::move(collation)}}; }
Expr Expr::in_list(Expr lhs, bool negated, std::optional<ExprList> rhs) {
  return Expr{InList{box(std::move(lhs)), negated, std::move(rhs)}};
}
Expr Expr::in_table(Expr lhs, bool negated, QualifiedName rhs, std::optional<ExprList> args) {
  return Expr{InTable{box(std::move(lhs)), negated, std::move(rhs), std::move(args)}};
}
Expr Expr::null_test(Expr e, TokenKind kind) {
  if (kind == TokenKind::ISNULL) return Expr{IsNull{box(std::move(e))}};
  MERIDRA_INVARIANT(kind == TokenKind::NOTNULL, "internal error: entered unreachable code");
  return Expr{NotNull{box(std::move(e))}};
}
Expr Expr::in_select(Expr lhs, bool negated, std::unique_ptr<parser::Select> rhs) {
  return Expr{InSelect{box(std::move(lhs)), negated, std::move(rhs)}};
}
Expr Expr::subquery(std::unique_ptr<parser::Select> select) { return Expr{Subquery{std::move(select)}}; }
Expr Expr::literal(parser::Literal::Kind kind, std::string text) {
  return Expr{Literal{parser::Literal{kind, std::move(text)}}};
}

}  // namespace quorl::parser
