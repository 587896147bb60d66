/*
 * Translates RAISE inside trigger programs and checks the one SELECT form that a trigger body
 * accepts, a lone RAISE call. The check works on syntax alone and emits nothing, so it can run
 * without a builder; the validating entry repeats it, rewrites row references in a copy of the
 * message, and then emits. IGNORE becomes a jump to the skip label of the innermost trigger, and
 * the other accepted kinds become a Halt that carries the message.
 */
#include "sql/core/translate/trigger/raise.hpp"

#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using R = parser::ResolveType;

// The text must be known at translation time, because Halt carries it as a fixed description. A
// missing message gives an empty text, a number keeps its spelling (1.50 stays 1.50), and an
// expression such as 'a' || 'b' is refused.
EngineResult<std::string> message_text(const parser::Expr* message) {
  if (!message) return std::string();
  if (auto* id = std::get_if<parser::Expr::Id>(&message->v)) return id->id.text;
  if (auto* lit = std::get_if<parser::Expr::Literal>(&message->v)) {
    if (lit->literal.kind == parser::Literal::Kind::Numeric) return lit->literal.text;
    if (lit->literal.kind == parser::Literal::Kind::String) return string_literal_value(lit->literal.text);
  }
  return Err{EngineError::parse("RAISE() error message must be a literal, got: " + message->display())};
}

// Which part of a trigger-body SELECT is not SELECT RAISE(...), none when it is.
const char* unsupported_part(const parser::Select& select) {
  if (select.with) return "WITH clause";
  if (select.body.compounds && !select.body.compounds->empty()) return "compound SELECT";
  if (select.order_by || select.limit) return "ORDER BY / LIMIT";
  auto* inner = std::get_if<std::unique_ptr<parser::SelectInner>>(&select.body.select.v);
  if (!inner) return "VALUES";
  const parser::SelectInner& core = **inner;
  if (core.from) return "FROM clause";
  if (core.where_clause) return "WHERE clause";
  if (core.group_by || core.window_clause) return "GROUP BY / WINDOW clause";
  // The size is tested first, so columns[0] is never read from an empty list.
  if (core.columns.size() != 1 || !std::holds_alternative<parser::SelectColumn::ExprColumn>(core.columns[0].v)) {
    return "expected exactly one RAISE(...) result column";
  }
  const auto& column = std::get<parser::SelectColumn::ExprColumn>(core.columns[0].v);
  if (!column.expr.is<parser::Expr::Raise>()) return "result column is not a RAISE(...) call";
  return nullptr;
}

// The RAISE of a SELECT that passed unsupported_part.
const parser::Expr::Raise& the_raise(const parser::Select& select) {
  const auto& inner = *std::get<std::unique_ptr<parser::SelectInner>>(select.body.select.v);
  return std::get<parser::SelectColumn::ExprColumn>(inner.columns[0].v).expr.as<parser::Expr::Raise>();
}

constexpr const char* kRaiseReplace = "RAISE(REPLACE) is not a valid conflict resolution for RAISE()";

}  // namespace

EngineResult<std::size_t> translate_raise(vdbe::ProgramBuilder& b, parser::ResolveType kind,
                                          const parser::Expr* message, std::size_t target) {
  // Has to precede the call to back(), which is undefined on an empty stack.
  if (b.trigger_stack.empty()) return Err{EngineError::parse("RAISE() may only be used within a trigger-program")};
  const vdbe::TriggerStackEntry& innermost = b.trigger_stack.back();
  if (kind == R::Replace) return Err{EngineError::parse(kRaiseReplace)};
  std::string text;
  if (kind != R::Ignore) {
    MERIDRA_TRY(std::string m, message_text(message));
    text = std::move(m);
  }
  // RAISE stands where an expression does, so its target register is given a value even though
  // both branches below then leave the normal flow.
  b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
  if (kind == R::Ignore) {
    // Has to stand before the Goto, since nothing after the jump runs on this path.
    b.emit_insn(insn::ChangeCounterSnapshot{.reg = innermost.change_counter_reg, .save = false});
    b.emit_insn(insn::Goto{.target_pc = innermost.skip_row_label});
  } else {
    b.emit_insn(insn::Halt{.err_code = 1811, .description = std::move(text)});
  }
  return target;
}

EngineStatus check_trigger_select(const parser::Select& select, std::string_view trigger_name) {
  if (const char* part = unsupported_part(select)) {
    return Err{EngineError::parse("unsupported SELECT in body of trigger " + std::string(trigger_name) + ": " + part +
                                  ". Only `SELECT RAISE(...)` is supported; put row filters in the trigger's WHEN clause")};
  }
  const auto& raise = the_raise(select);
  if (raise.resolve == R::Replace) return Err{EngineError::parse(kRaiseReplace)};
  // Only the error matters here and the text is dropped: a message that is not a literal is
  // refused before anything is emitted. IGNORE takes no message and skips this.
  if (raise.resolve != R::Ignore) MERIDRA_CHECK(message_text(raise.message.get()));
  return Unit{};
}

EngineStatus validate_trigger_select(vdbe::ProgramBuilder& b, const parser::Select& select, const RowReferences& refs,
                                     std::string_view trigger_name) {
  MERIDRA_CHECK(check_trigger_select(select, trigger_name));
  const auto& raise = the_raise(select);
  // The rewrite works in place and the SELECT is const, so a copy is changed. The copy is null
  // when RAISE has no message.
  parser::ExprBox message = parser::copy_expr_box(raise.message);
  if (message) MERIDRA_CHECK(rewrite_row_references(*message, refs));
  MERIDRA_CHECK(translate_raise(b, raise.resolve, message.get(), b.alloc_register()));
  return Unit{};
}

}  // namespace quorl::core
