/*
 * Emits the instructions that leave the result of a binary operator or a pattern match in a target
 * register. Arithmetic, bitwise and logical operators map to one instruction each, and the JSON
 * arrows to a function call. A comparison instruction can only jump, so comparisons go through a
 * short sequence that turns the jump into a value. Operands of a binary operator are already in
 * registers on entry, while a pattern match translates its own operands through the callback it is
 * given.
 */
#include "sql/core/translate/expr/binary_emit.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
using parser::Operator;
namespace insn = vdbe::insn;

// Builds the jump taken when the comparison holds. IS and IS NOT share Eq and Ne with = and <>;
// what sets them apart is the null-equality flag the caller adds. Whatever is not listed becomes
// Ge, so the operator must already be known to be a comparison.
vdbe::Insn comparison(Operator op, std::size_t l, std::size_t r, BranchOffset target, vdbe::CmpInsFlags flags,
                      std::optional<Collation> coll) {
  switch (op) {
    case Operator::Equals:
    case Operator::Is: return insn::Eq{.lhs = l, .rhs = r, .target_pc = target, .flags = flags, .collation = coll};
    case Operator::NotEquals:
    case Operator::IsNot: return insn::Ne{.lhs = l, .rhs = r, .target_pc = target, .flags = flags, .collation = coll};
    case Operator::Less: return insn::Lt{.lhs = l, .rhs = r, .target_pc = target, .flags = flags, .collation = coll};
    case Operator::LessEquals:
      return insn::Le{.lhs = l, .rhs = r, .target_pc = target, .flags = flags, .collation = coll};
    case Operator::Greater: return insn::Gt{.lhs = l, .rhs = r, .target_pc = target, .flags = flags, .collation = coll};
    default: return insn::Ge{.lhs = l, .rhs = r, .target_pc = target, .flags = flags, .collation = coll};
  }
}

// Must accept exactly the operators that comparison() can build, because it guards the fallback to
// Ge there.
bool is_comparison(Operator op) {
  switch (op) {
    case Operator::Equals:
    case Operator::NotEquals:
    case Operator::Less:
    case Operator::LessEquals:
    case Operator::Greater:
    case Operator::GreaterEquals:
    case Operator::Is:
    case Operator::IsNot: return true;
    default: return false;
  }
}

// Emits the comparison under an explicit collation.
void emit_value_form(ProgramBuilder& b, Operator op, std::size_t l, std::size_t r, std::size_t t,
                     vdbe::CmpInsFlags flags, std::optional<Collation> coll) {
  // The target is set to 1 first and overwritten only if the jump is not taken, so t must be
  // neither l nor r. For 5 < 3, t becomes 1, Lt does not jump, and ZeroOrNull stores 0. For NULL <
  // 3 the jump is not taken either, and ZeroOrNull stores NULL. The flags must not ask for a jump
  // on NULL, or that case would yield 1.
  BranchOffset label = b.allocate_label();
  b.emit_insn(insn::Integer{.value = 1, .dest = t});
  // With null equality, NULL IS NULL jumps and keeps the 1, while NULL IS 3 falls through to a
  // plain 0; these operators never yield NULL.
  if (op == Operator::Is || op == Operator::IsNot) {
    b.emit_insn(comparison(op, l, r, label, flags.with_null_eq(), coll));
    b.emit_insn(insn::Integer{.value = 0, .dest = t});
  } else {
    b.emit_insn(comparison(op, l, r, label, flags, coll));
    b.emit_insn(insn::ZeroOrNull{.rg1 = l, .rg2 = r, .dest = t});
  }
  b.resolve_label_checked(label);
}

}  // namespace

// Each operand's affinity is worked out alone and the two are then combined. The flags start out
// empty, so no NULL handling is set here and callers add what they need.
vdbe::CmpInsFlags comparison_flags(const Expr& lhs_expr, const Expr& rhs_expr, const TableReferences* refs) {
  const Affinity a =
      comparison_affinity(expr_comparison_affinity(lhs_expr, refs), expr_comparison_affinity(rhs_expr, refs));
  return vdbe::CmpInsFlags{}.with_affinity(a);
}

// Does not check the operator: anything but a comparison would be emitted as >=.
void emit_comparison_value(ProgramBuilder& b, Operator op, std::size_t lhs, std::size_t rhs, std::size_t target,
                           vdbe::CmpInsFlags flags, std::optional<Collation> collation) {
  emit_value_form(b, op, lhs, rhs, target, flags, collation);
}

EngineStatus emit_binary_operator(ProgramBuilder& b, Operator op, std::size_t l, std::size_t r, std::size_t t,
                                  const Expr& lhs_expr, const Expr& rhs_expr, const TableReferences* refs) {
  switch (op) {
    case Operator::Add: b.emit_insn(insn::Add{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::Subtract: b.emit_insn(insn::Subtract{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::Multiply: b.emit_insn(insn::Multiply{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::Divide: b.emit_insn(insn::Divide{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::Modulus: b.emit_insn(insn::Remainder{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::BitwiseAnd: b.emit_insn(insn::BitAnd{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::BitwiseOr: b.emit_insn(insn::BitOr{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::LeftShift: b.emit_insn(insn::ShiftLeft{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::RightShift: b.emit_insn(insn::ShiftRight{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::Concat: b.emit_insn(insn::Concat{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::And: b.emit_insn(insn::And{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::Or: b.emit_insn(insn::Or{.lhs = l, .rhs = r, .dest = t}); return Unit{};
    case Operator::ArrowRight:
    // The call reads two consecutive registers starting at l, so the right operand has to be in l
    // + 1; r is not passed on.
    case Operator::ArrowRightShift: {
      JsonFunc f =
          op == Operator::ArrowRight ? JsonFunc(JsonFunc::JsonArrowExtract) : JsonFunc(JsonFunc::JsonArrowShiftExtract);
      b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = l, .dest = t, .func = FuncCtx{Func(f), 2}});
      return Unit{};
    }
    case Operator::BitwiseNot:
      return Err{EngineError::internal("~ is only ever constructed as a UnaryOperator, never a Binary Operator")};
    default: break;
  }
  // Without this check an operator missing from the switch would silently be compiled as >=.
  MERIDRA_INVARIANT(is_comparison(op), "every binary operator is handled");
  emit_value_form(b, op, l, r, t, comparison_flags(lhs_expr, rhs_expr, refs), b.collation());
  return Unit{};
}

EngineStatus translate_pattern_match(ProgramBuilder& b, const Expr& like_expr, std::size_t target,
                                     const SubTranslate& sub) {
  auto* like = std::get_if<Expr::Like>(&like_expr.v);
  if (!like) return Err{EngineError::parse("expected Like expression")};
  using P = parser::PatternOperator;
  if (like->op == P::Match) return Err{EngineError::parse("unable to use function MATCH in the requested context")};
  const bool regexp = like->op == P::Regexp;
  const bool escape = like->escape && !regexp;
  // The arguments must be consecutive, pattern first: for name LIKE 'a%', 'a%' goes to p and name
  // to p + 1. The optional escape goes to p + 2.
  const std::size_t p = b.alloc_registers(escape ? 3 : 2);
  MERIDRA_CHECK(sub(*like->lhs, p + 1));
  MERIDRA_CHECK(sub(*like->rhs, p));
  std::int32_t mask = 0;
  // The mark applies to the last instruction emitted, so this has to directly follow the
  // translation of the pattern and precede that of the escape. Bit 0 of the mask stands for the
  // first argument, the pattern.
  if (like->rhs->is<Expr::Literal>()) {
    b.mark_last_insn_constant();
    mask = 1;
  }
  if (escape) MERIDRA_CHECK(sub(*like->escape, p + 2));
  ScalarFunc f = like->op == P::Like ? ScalarFunc(ScalarFunc::Like)
                 : regexp            ? ScalarFunc(ScalarFunc::Regexp)
                                     : ScalarFunc(ScalarFunc::Glob);
  b.emit_insn(insn::Function{.constant_mask = mask, .start_reg = p, .dest = target,
                             .func = FuncCtx{Func(f), static_cast<std::uint64_t>(escape ? 3 : 2)}});
  return Unit{};
}

}  // namespace quorl::core
