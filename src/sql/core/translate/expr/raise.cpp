/*
 * Compiles RAISE into either a jump or a halt. The message is settled during translation, so the
 * program carries it as fixed text, and where control goes is read from the innermost entry of the
 * builder's trigger stack.
 */
#include "sql/core/translate/expr/raise.hpp"

#include "sql/core/translate/expr/literal_value.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
namespace insn = vdbe::insn;
using R = parser::ResolveType;

}  // namespace

EngineResult<std::string> raise_message(parser::ResolveType kind, const parser::Expr* message) {
  if (kind == R::Replace)
    return Err{EngineError::parse("RAISE(REPLACE) is not a valid conflict resolution for RAISE()")};
  // IGNORE returns before the message is looked at, so even a non-literal one is accepted there; a
  // missing message gives empty text.
  if (kind == R::Ignore || !message) return std::string();
  if (auto* id = std::get_if<parser::Expr::Id>(&message->v)) return id->id.text;
  if (auto* lit = std::get_if<parser::Expr::Literal>(&message->v)) {
    // A number keeps its spelling: 1.50 stays 1.50.
    if (lit->literal.kind == parser::Literal::Kind::Numeric) return lit->literal.text;
    if (lit->literal.kind == parser::Literal::Kind::String) return string_literal_value(lit->literal.text);
  }
  return Err{EngineError::parse("RAISE() error message must be a literal, got: " + message->display())};
}

EngineResult<std::size_t> translate_raise(vdbe::ProgramBuilder& b, parser::ResolveType kind,
                                          const parser::Expr* message, std::size_t target) {
  if (b.trigger_stack.empty()) return Err{EngineError::parse("RAISE() may only be used within a trigger-program")};
  const vdbe::TriggerStackEntry& innermost = b.trigger_stack.back();
  // Resolved before the first instruction, so a refused message emits nothing.
  MERIDRA_TRY(std::string text, raise_message(kind, message));
  b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
  if (kind == R::Ignore) {
    // This must precede the Goto, after which nothing of the row's code runs.
    b.emit_insn(insn::ChangeCounterSnapshot{.reg = innermost.change_counter_reg, .save = false});
    b.emit_insn(insn::Goto{.target_pc = innermost.skip_row_label});
  } else {
    // ABORT undoes the statement's work, FAIL keeps the rows it finished, ROLLBACK ends the transaction.
    const vdbe::HaltAction action = kind == R::Rollback ? vdbe::HaltAction::Rollback
                                    : kind == R::Fail   ? vdbe::HaltAction::Fail
                                                        : vdbe::HaltAction::Abort;
    // The rows that FAIL keeps may have advanced autoincrement counters, so these are flushed
    // before the halt.
    if (action == vdbe::HaltAction::Fail) b.emit_autoincrement_flushes();
    b.emit_insn(insn::Halt{.err_code = 1811, .description = std::move(text), .on_error = action});
  }
  return target;
}

}  // namespace quorl::core
