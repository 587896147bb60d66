/*
 * Translates a condition into jumps, so that a WHERE-like test need not first become a value. AND,
 * OR and parentheses recurse with adjusted jump targets; NULL tests, IN lists and pattern matches
 * have their own jump forms, and the rest is computed into a register and tested. Throughout, NULL
 * counts as not true. The metadata says which outcome jumps, and the other one may simply fall
 * through to the next instruction.
 */
#include "sql/core/translate/expr/condition.hpp"

#include "sql/core/translate/expr/binary_emit.hpp"
#include "sql/core/translate/expr/in_list_lookup.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// State of one translation. The depth counts nested cond() calls and is given back on return, so
// siblings do not add up: in a AND b, both sides are visited at depth 2.
struct Conditions {
  vdbe::ProgramBuilder& b;
  const TableReferences* refs;
  const ExprEnv& env;
  std::size_t depth = 0;

  EngineStatus value_then_jump(const Expr& e, ConditionMetadata m) {
    const std::size_t r = b.alloc_register();
    MERIDRA_CHECK(translate_expr(b, refs, e, r, env));
    emit_cond_jump(b, m, r);
    return Unit{};
  }

  EngineStatus in_list(const Expr::InList& n, const Expr& e, ConditionMetadata m) {
    // An empty list decides the result without evaluating the left operand: IN () is false and NOT
    // IN () is true, even for NULL. When true is the fall-through outcome, NOT IN () needs no
    // instruction.
    if (!n.rhs || n.rhs->empty()) {
      if (!n.negated) b.emit_insn(insn::Goto{.target_pc = m.jump_target_when_false});
      else if (m.jump_if_condition_is_true) b.emit_insn(insn::Goto{.target_pc = m.jump_target_when_true});
      return Unit{};
    }
    // A long list of fixed values is looked up as a value (1, 0 or NULL), not compared value by value.
    if (in_list_lookup_applies(n, refs)) return value_then_jump(e, m);
    const std::size_t l = b.alloc_register();
    MERIDRA_CHECK(translate_expr(b, refs, *n.lhs, l, env));
    // If true falls through, a match needs a label of its own, placed after the last comparison,
    // to skip the remaining elements.
    BranchOffset match = m.jump_if_condition_is_true ? m.jump_target_when_true : b.allocate_label();
    const auto& items = *n.rhs;
    // Every element is compared under the left operand's affinity and collation alone.
    const auto [collation, affinity] = in_list_value_comparison(*n.lhs, refs);
    const vdbe::CmpInsFlags flags = vdbe::CmpInsFlags{}.with_affinity(affinity);
    const std::optional<Collation> coll = collation;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::size_t e = b.alloc_register();
      MERIDRA_CHECK(translate_expr(b, refs, items[i], e, env));
      // NOT IN fails on the first element that is equal or whose comparison is NULL, so reaching
      // the end means true.
      if (n.negated) {
        b.emit_insn(insn::Eq{.lhs = l,
                             .rhs = e,
                             .target_pc = m.jump_target_when_false,
                             .flags = flags.with_jump_if_null(),
                             .collation = coll});
      } else if (i + 1 < items.size()) {
        // A NULL comparison must not decide yet, as a later element may still match: 1 IN (NULL,
        // 1) is true.
        b.emit_insn(insn::Eq{.lhs = l, .rhs = e, .target_pc = match, .flags = flags, .collation = coll});
      } else {
        // The last element reverses the test, so that a difference or NULL leaves for the false
        // target and equality runs on. For 2 IN (1, NULL), Eq does not jump on 1, then Ne jumps
        // because of the NULL.
        b.emit_insn(insn::Ne{.lhs = l, .rhs = e, .target_pc = m.jump_target_when_false,
                             .flags = flags.with_jump_if_null(), .collation = coll});
      }
    }
    if (m.jump_if_condition_is_true) b.emit_insn(insn::Goto{.target_pc = m.jump_target_when_true});
    else b.resolve_label_checked(match);
    // Translating the operands may leave a collation in the builder's context; clearing it keeps
    // it from reaching a later comparison that reads that context.
    b.current_collation.reset();
    return Unit{};
  }

  EngineStatus cond(const Expr& e, ConditionMetadata m) {
    if (++depth > kMaxExprDepth) return Err{expr_too_deep_error()};
    auto r = dispatch(e, m);
    --depth;
    return r;
  }

  EngineStatus dispatch(const Expr& e, ConditionMetadata m) {
    if (e.is<Expr::Between>()) return Err{EngineError::internal("expression should have been rewritten in optimizer")};
    if (auto* bin = std::get_if<Expr::Binary>(&e.v)) {
      if (bin->op == parser::Operator::And) {
        // The left side jumps away when it is not true and otherwise falls through into the right
        // side, which inherits the caller's targets unchanged. The right side is therefore skipped
        // once the left has failed.
        BranchOffset l = b.allocate_label();
        MERIDRA_CHECK(cond(*bin->lhs, ConditionMetadata{false, l, m.jump_target_when_false}));
        b.resolve_label_checked(l);
        return cond(*bin->rhs, m);
      }
      if (bin->op == parser::Operator::Or) {
        // Mirror of AND: a true left side jumps straight to the true target. The label for false
        // sits right after the left side's code, so jumping to it and falling through both lead to
        // the right side.
        BranchOffset l = b.allocate_label();
        MERIDRA_CHECK(cond(*bin->lhs, ConditionMetadata{true, m.jump_target_when_true, l}));
        b.resolve_label_checked(l);
        return cond(*bin->rhs, m);
      }
      return value_then_jump(e, m);
    }
    if (auto* n = std::get_if<Expr::IsNull>(&e.v)) {
      const std::size_t r = b.alloc_register();
      MERIDRA_CHECK(translate_expr(b, refs, *n->expr, r, env));
      // IS NULL is never NULL itself, so the opposite instruction is an exact negation and no flag
      // for NULL is needed.
      if (m.jump_if_condition_is_true) b.emit_insn(insn::IsNull{.reg = r, .target_pc = m.jump_target_when_true});
      else b.emit_insn(insn::NotNull{.reg = r, .target_pc = m.jump_target_when_false});
      return Unit{};
    }
    if (auto* n = std::get_if<Expr::NotNull>(&e.v)) {
      const std::size_t r = b.alloc_register();
      MERIDRA_CHECK(translate_expr(b, refs, *n->expr, r, env));
      if (m.jump_if_condition_is_true) b.emit_insn(insn::NotNull{.reg = r, .target_pc = m.jump_target_when_true});
      else b.emit_insn(insn::IsNull{.reg = r, .target_pc = m.jump_target_when_false});
      return Unit{};
    }
    if (auto* n = std::get_if<Expr::InList>(&e.v)) return in_list(*n, e, m);
    if (auto* n = std::get_if<Expr::Like>(&e.v)) {
      const std::size_t r = b.alloc_register();
      MERIDRA_CHECK(translate_pattern_match(
          b, e, r, [&](const Expr& x, std::size_t t) { return translate_expr(b, refs, x, t, env); }));
      // The call returns the result without NOT, so negation swaps If and IfNot. The NULL flags
      // keep their meaning: NULL NOT LIKE 'a%' does not jump to the true target, but does jump to
      // the false one.
      if (!n->negated) {
        emit_cond_jump(b, m, r);
      } else if (m.jump_if_condition_is_true) {
        b.emit_insn(insn::IfNot{.reg = r, .target_pc = m.jump_target_when_true, .jump_if_null = false});
      } else {
        b.emit_insn(insn::If{.reg = r, .target_pc = m.jump_target_when_false, .jump_if_null = true});
      }
      return Unit{};
    }
    if (auto* p = std::get_if<Expr::Parenthesized>(&e.v)) {
      if (p->exprs.size() != 1)
        return Err{EngineError::parse("parenthesized conditional should have exactly one expression")};
      return cond(p->exprs.front(), m);
    }
    return value_then_jump(e, m);
  }
};

}  // namespace

// Exactly one outcome jumps. NULL falls through when true is the jumping outcome and jumps when
// false is, so it is treated like 0 both ways.
void emit_cond_jump(vdbe::ProgramBuilder& b, ConditionMetadata m, std::size_t reg) {
  if (m.jump_if_condition_is_true) {
    b.emit_insn(insn::If{.reg = reg, .target_pc = m.jump_target_when_true, .jump_if_null = false});
  } else {
    b.emit_insn(insn::IfNot{.reg = reg, .target_pc = m.jump_target_when_false, .jump_if_null = true});
  }
}

EngineStatus translate_condition_expr(vdbe::ProgramBuilder& b, const TableReferences* refs, const Expr& e,
                                      ConditionMetadata m, const ExprEnv& env) {
  Conditions c{b, refs, env};
  return c.cond(e, m);
}

}  // namespace quorl::core
