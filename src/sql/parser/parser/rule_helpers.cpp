/*
 * Builds AST nodes for grammar rules, either from a value and the constraint name pending in the
 * parse context, or by taking symbols out of the rule's frame by position.
 */
#include "sql/parser/parser/rule_actions.hpp"

namespace quorl::parser {

std::optional<NamedColumnConstraint> named_column(ParseContext& ctx, ColumnConstraint c) {
  auto name = std::move(ctx.pending_constraint_name);
  // A moved-from optional still holds a value, so without the reset the next unnamed constraint
  // would look named.
  ctx.pending_constraint_name.reset();
  return NamedColumnConstraint{std::move(name), std::move(c)};
}

std::optional<NamedTableConstraint> named_table(ParseContext& ctx, TableConstraint c) {
  auto name = std::move(ctx.pending_constraint_name);
  ctx.pending_constraint_name.reset();
  return NamedTableConstraint{std::move(name), std::move(c)};
}

std::optional<ParseFailure> binary_rule(RuleFrame& frame) {
  auto lhs = frame.take<Expr>(0);
  TokenKind op = frame.kind(1);
  return frame.set_expr(Expr::binary(std::move(lhs), op, frame.take<Expr>(2)));
}

Expr function_call(RuleFrame& frame, int name, int distinctness, int args, int order_by, int tail) {
  Expr::FunctionCall call;
  call.name = Id(frame.text(static_cast<size_t>(name)));
  call.distinctness = frame.take<std::optional<Distinctness>>(static_cast<size_t>(distinctness));
  call.args = frame.take<std::optional<ExprList>>(static_cast<size_t>(args));
  // A negative position means the rule has no such symbol, and the field keeps its default.
  if (order_by >= 0) call.order_by = frame.take<std::vector<SortedColumn>>(static_cast<size_t>(order_by));
  if (tail >= 0) call.filter_over = boxed(frame.take<FunctionTail>(static_cast<size_t>(tail)));
  return Expr{std::move(call)};
}

}  // namespace quorl::parser
