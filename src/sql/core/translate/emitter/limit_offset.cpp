/*
 * Emits the code that puts a query's LIMIT and OFFSET into registers and records the register
 * numbers in the emission context. The LIMIT is settled first, because the combined count needs
 * its register loaded. An expression is evaluated when the program runs, while a constant is
 * stored directly. Registers already recorded in the context are reused, so an enclosing emitter
 * can supply the LIMIT countdown itself.
 */
#include "sql/core/translate/emitter/limit_offset.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;
namespace insn = vdbe::insn;

// Loads an expression, replacing NULL by `null_default`.
EngineStatus load(ProgramBuilder& b, EmitContext& ctx, const Expr& e, std::size_t reg, std::int64_t null_default) {
  // The expression gets no table references, as no row is being read at this point.
  MERIDRA_CHECK(translate_expr(b, nullptr, e, reg, ctx.resolver));
  BranchOffset not_null = b.allocate_label();
  b.emit_insn(insn::NotNull{.reg = reg, .target_pc = not_null});
  b.emit_insn(insn::Integer{.value = null_default, .dest = reg});
  b.resolve_label_checked(not_null);
  return Unit{};
}

}  // namespace

EngineStatus emit_limit_offset(ProgramBuilder& b, EmitContext& ctx, std::optional<std::int64_t> limit,
                               std::optional<std::int64_t> offset, const Expr* limit_expr, const Expr* offset_expr) {
  bool limit_known = true;
  if (limit_expr) {
    if (!ctx.limit_ctx) ctx.limit_ctx = LimitCtx{b.alloc_register(), true};
    // A NULL LIMIT becomes -1, which is not zero, so the IfNot below lets the query run; a LIMIT
    // of 0 jumps to its end.
    MERIDRA_CHECK(load(b, ctx, *limit_expr, ctx.limit_ctx->reg_limit, -1));
    if (ctx.label_query_end) {
      b.emit_insn(
          insn::IfNot{.reg = ctx.limit_ctx->reg_limit, .target_pc = *ctx.label_query_end, .jump_if_null = false});
    }
  } else if (ctx.limit_ctx && !ctx.limit_ctx->initialize_here) {
    // The enclosing emitter loads the register.
  } else if (ctx.limit_ctx) {
    MERIDRA_INVARIANT(limit.has_value(), "a LIMIT register to load here needs a constant LIMIT");
    b.emit_insn(insn::Integer{.value = *limit, .dest = ctx.limit_ctx->reg_limit});
  } else if (limit) {
    ctx.limit_ctx = LimitCtx{b.alloc_register(), true};
    b.emit_insn(insn::Integer{.value = *limit, .dest = ctx.limit_ctx->reg_limit});
    // LIMIT 0 delivers nothing: the countdown only stops after a row (a subquery's LIMIT 0 gave one row).
    if (*limit == 0 && ctx.label_query_end) b.emit_insn(insn::Goto{.target_pc = *ctx.label_query_end});
  } else {
    limit_known = false;
  }

  if (offset_expr) {
    // An OFFSET register already recorded is kept, and its sum with it.
    if (ctx.reg_offset) return Unit{};
    const std::size_t o = b.alloc_register();
    ctx.reg_offset = o;
    MERIDRA_CHECK(load(b, ctx, *offset_expr, o, 0));
    if (limit_known) {
      const std::size_t s = b.alloc_register();
      ctx.reg_limit_offset_sum = s;
      // Must follow both loads, since it reads both registers at run time: LIMIT 10 OFFSET 5 gives
      // 15.
      b.emit_insn(insn::OffsetLimit{.limit_reg = ctx.limit_ctx->reg_limit, .combined_reg = s, .offset_reg = o});
    }
  } else if (offset && *offset != 0 && !ctx.reg_offset) {
    // A constant OFFSET of 0 skips no rows and gets no register.
    const std::size_t o = b.alloc_register();
    ctx.reg_offset = o;
    b.emit_insn(insn::Integer{.value = *offset, .dest = o});
    if (limit_known) {
      MERIDRA_INVARIANT(ctx.limit_ctx.has_value(), "a known LIMIT has its countdown register");
      const std::size_t s = b.alloc_register();
      ctx.reg_limit_offset_sum = s;
      b.emit_insn(insn::OffsetLimit{.limit_reg = ctx.limit_ctx->reg_limit, .combined_reg = s, .offset_reg = o});
    }
  }
  return Unit{};
}

}  // namespace quorl::core
