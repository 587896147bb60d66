/*
 * Emits the code that feeds aggregates row by row and the code that finishes a query without GROUP
 * BY. For a row, emit_aggregate_step evaluates the arguments into new registers, drops repeated
 * DISTINCT values and steps the accumulator. Columns outside aggregates go through
 * emit_plain_columns, and the flag register from init_first_row_columns tells whether that has
 * happened. After the loop, emit_ungrouped_aggregation finalizes the accumulators, makes them
 * readable through ctx.resolver and emits the single row. The register starts in the EmitContext
 * must be set before that.
 */
#include "sql/core/translate/emitter/aggregation.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/result_row.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

EngineError bad_count(const char* name) { return EngineError::parse(std::string(name) + " bad number of arguments"); }

}  // namespace

// Kinds not listed, count among them, pass with any number of arguments, so code for those must
// test argc before it reads args. group_concat takes one or two because its delimiter has a
// default.
EngineStatus check_aggregate_arguments(const Aggregate& agg, std::size_t argc) {
  switch (agg.func.kind()) {
    case AggFunc::Avg: case AggFunc::Max: case AggFunc::Min: case AggFunc::Sum: case AggFunc::Total:
    case AggFunc::JsonbGroupArray: case AggFunc::JsonGroupArray:
      if (argc != 1) return Err{bad_count(agg.func.as_str())};
      return Unit{};
    case AggFunc::GroupConcat:
      if (argc != 1 && argc != 2) return Err{bad_count("group_concat")};
      return Unit{};
    case AggFunc::StringAgg:
    case AggFunc::JsonbGroupObject:
    case AggFunc::JsonGroupObject:
      if (argc != 2) return Err{bad_count(agg.func.as_str())};
      return Unit{};
    case AggFunc::External: {
      const auto& impl = agg.func.external();
      // The implementation is tested before its argc is read, since an external function may come
      // without one.
      if (!impl)
        return Err{EngineError(EngineError::Kind::ExtensionError,
                               "External aggregate function called with wrong number of arguments")};
      if (static_cast<std::size_t>(impl->argc) != argc) {
        return Err{EngineError::parse("External aggregate function called with wrong number of arguments")};
      }
      return Unit{};
    }
    default: return Unit{};
  }
}

// The JSONB forms accumulate exactly as their JSON counterparts do. emit_ungrouped_aggregation
// finalizes with the aggregate's own function, so the two forms part only at that point.
AggFunc aggregate_step_func(const Aggregate& agg) {
  switch (agg.func.kind()) {
    case AggFunc::Count: return AggFunc::Count;
    case AggFunc::JsonbGroupArray: return AggFunc::JsonGroupArray;
    case AggFunc::JsonbGroupObject: return AggFunc::JsonGroupObject;
    default: return agg.func;
  }
}

// Only min and max get a collation, because their result depends on how values compare. An
// argument that has no collation of its own gives none, as does an empty argument list.
std::optional<Collation> aggregate_collation(const Aggregate& agg, const TableReferences* refs) {
  const AggFunc::Kind kind = agg.func.kind();
  if ((kind != AggFunc::Max && kind != AggFunc::Min) || agg.args.empty()) return std::nullopt;
  const ExprCollation c = expr_collation(agg.args[0], refs);
  if (c.kind == ExprCollation::Kind::None) return std::nullopt;
  return c.collation;
}

// The default is SQL literal text, so its quotes are part of the string and the delimiter is a
// single comma. A given delimiter must be a column or a string literal; group_concat(x, 1 + 2) is
// refused. A copy is returned because the default has no expression in the plan to refer to.
EngineResult<Expr> aggregate_delimiter(const Aggregate& agg) {
  if (agg.args.size() < 2) return Expr::literal(parser::Literal::Kind::String, "','");
  const Expr& d = agg.args[1];
  auto* lit = std::get_if<Expr::Literal>(&d.v);
  if (d.is<Expr::Column>() || (lit && lit->literal.kind == parser::Literal::Kind::String)) return parser::copy_expr(d);
  return Err{EngineError::parse("Incorrect delimiter parameter")};
}

// Found jumps to label_on_conflict when the value is already in the ephemeral index; otherwise the
// value is recorded there and control falls through to the step. For sum(DISTINCT x) over 5, 5, 7
// the second 5 jumps and the result is 12. The label is not placed here: it must be resolved
// behind the aggregate's step, or repeated values have nowhere to go.
void emit_distinct_aggregate_check(ProgramBuilder& b, const Aggregate& agg, std::size_t value_reg) {
  if (!agg.distinctness.distinct) return;
  MERIDRA_INVARIANT(agg.distinctness.ctx.has_value(), "distinct aggregate context not populated");
  const DistinctCtx& ctx = *agg.distinctness.ctx;
  b.emit_insn(insn::Found{
      .cursor_id = ctx.cursor_id, .target_pc = ctx.label_on_conflict, .record_reg = value_reg, .num_regs = 1});
  const std::size_t rc = b.alloc_register();
  b.emit_insn(
      insn::MakeRecord{.start_reg = value_reg, .count = 1, .dest_reg = rc, .index_name = ctx.ephemeral_index_name});
  b.emit_insn(insn::IdxInsert{.cursor_id = ctx.cursor_id, .record_reg = rc, .unpacked_start = std::nullopt,
                              .unpacked_count = std::nullopt, .flags = vdbe::IdxInsertFlags{}});
}

// The arguments are checked first, so the cases below can index agg.args without testing its size
// again, apart from count, which the check lets through with none.
EngineStatus emit_aggregate_step(ProgramBuilder& b, const TableReferences* refs, const Aggregate& agg,
                                 std::size_t acc_reg, const ExprEnv& env) {
  const std::size_t argc = agg.args.size();
  MERIDRA_CHECK(check_aggregate_arguments(agg, argc));
  const AggFunc step = aggregate_step_func(agg);
  switch (agg.func.kind()) {
    case AggFunc::Count:
    case AggFunc::Count0: {
      // AggStep is given a register in both cases, but only count with an argument writes it.
      const std::size_t v = b.alloc_register();
      if (argc > 0 && agg.func.kind() == AggFunc::Count) MERIDRA_CHECK(translate_expr(b, refs, agg.args[0], v, env));
      emit_distinct_aggregate_check(b, agg, v);
      b.emit_insn(insn::AggStep{.acc_reg = acc_reg, .col = v, .delimiter = 0, .func = step});
      return Unit{};
    }
    case AggFunc::GroupConcat:
    case AggFunc::StringAgg: {
      MERIDRA_TRY(Expr delimiter, aggregate_delimiter(agg));
      // The two registers are consecutive: the value in v and the delimiter in v + 1.
      const std::size_t v = b.alloc_registers(2);
      MERIDRA_CHECK(translate_expr(b, refs, agg.args[0], v, env));
      if (agg.func.kind() == AggFunc::GroupConcat) emit_distinct_aggregate_check(b, agg, v);
      MERIDRA_CHECK(translate_expr(b, refs, delimiter, v + 1, env));
      b.emit_insn(insn::AggStep{.acc_reg = acc_reg, .col = v, .delimiter = v + 1, .func = step});
      return Unit{};
    }
    case AggFunc::JsonbGroupObject:
    case AggFunc::JsonGroupObject: {
      // The key goes to v and the value to v + 1, so for the JSON objects the step's `delimiter`
      // operand carries the value. The value is computed after the duplicate check, so a repeated
      // key skips that work.
      const std::size_t v = b.alloc_registers(2);
      MERIDRA_CHECK(translate_expr(b, refs, agg.args[0], v, env));
      emit_distinct_aggregate_check(b, agg, v);
      MERIDRA_CHECK(translate_expr(b, refs, agg.args[1], v + 1, env));
      b.emit_insn(insn::AggStep{.acc_reg = acc_reg, .col = v, .delimiter = v + 1, .func = step});
      return Unit{};
    }
    case AggFunc::External: {
      // Arguments lie in consecutive registers starting at v. At least one register is taken, so
      // that a function without arguments still has a valid `col`.
      const std::size_t v = b.alloc_registers(std::max<std::size_t>(argc, 1));
      for (std::size_t i = 0; i < argc; ++i) MERIDRA_CHECK(translate_expr(b, refs, agg.args[i], v + i, env));
      if (argc == 1) emit_distinct_aggregate_check(b, agg, v);
      b.emit_insn(insn::AggStep{.acc_reg = acc_reg, .col = v, .delimiter = 0, .func = step});
      return Unit{};
    }
    // The check above has made sure that sum, avg, total, min, max and the JSON arrays have
    // exactly one argument, so args[0] exists. The collation is empty for all of these but min and
    // max.
    default: {
      const std::size_t v = b.alloc_register();
      MERIDRA_CHECK(translate_expr(b, refs, agg.args[0], v, env));
      emit_distinct_aggregate_check(b, agg, v);
      b.emit_insn(insn::AggStep{.acc_reg = acc_reg, .col = v, .delimiter = 0, .func = step,
                                .collation = aggregate_collation(agg, refs)});
      return Unit{};
    }
  }
}

// Must be emitted after the row loop, because AggFinal ends the accumulation. Errors are returned
// when the accumulator or result registers were not allocated beforehand.
EngineStatus emit_ungrouped_aggregation(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  if (!ctx.reg_agg_start) return Err{EngineError::internal("reg_agg_start not set")};
  // Aggregate i owns register reg_agg_start + i: with a start of 10, the third one is in register
  // 12. The steps must have used the same numbering.
  for (std::size_t i = 0; i < plan.aggregates.size(); ++i) {
    b.emit_insn(insn::AggFinal{.register_ = *ctx.reg_agg_start + i, .func = plan.aggregates[i].func});
  }
  // From here on, an expression that contains one of these aggregates reads its finished register
  // and is not computed again. The entries point into plan.aggregates, so that vector must not be
  // resized while the resolver is in use.
  for (std::size_t i = 0; i < plan.aggregates.size(); ++i) {
    ctx.resolver.cached_expr_refs.emplace_back(&plan.aggregates[i].original_expr, *ctx.reg_agg_start + i);
  }
  if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
  if (ctx.reg_nonagg_flag) {
    // No row came, so the loop never computed the other columns: they are computed now, with the columns
    // of this query's tables read as NULL (there is no row to read them from), while constants and
    // subqueries still give their values: SELECT max(a), (SELECT 7) FROM empty is NULL|7.
    const BranchOffset computed = b.allocate_label();
    // The flag starts at 0, so an empty input falls through to the computation below, and a
    // nonzero flag jumps past it to keep the values already there.
    b.emit_insn(insn::If{.reg = *ctx.reg_nonagg_flag, .target_pc = computed, .jump_if_null = false});
    for (const JoinedTable& t : plan.table_references.joined_tables)
      ctx.resolver.tables_without_row.push_back(t.internal_id.value);
    // The status is held back until tables_without_row is cleared, so that an error return does
    // not leave the resolver treating these tables as having no row.
    const EngineStatus done = emit_plain_columns(b, ctx, plan);
    ctx.resolver.tables_without_row.clear();
    MERIDRA_CHECK(done);
    b.resolve_label_here(computed);
  }
  // The bare columns are registered only after the fallback above, which has to compute these same
  // expressions, not find them cached. With their registers known, a result column that mixes them
  // with aggregates can be evaluated.
  for (std::size_t k = 0; k < ctx.bare_columns.size() && ctx.reg_bare_columns_start; ++k) {
    ctx.resolver.cached_exprs.emplace_back(parser::copy_expr(ctx.bare_columns[k]), *ctx.reg_bare_columns_start + k);
  }
  // The one row still honours OFFSET: SELECT count(*) FROM t LIMIT 1 OFFSET 1 returns nothing.
  ResultRowTargets targets{std::nullopt, std::nullopt, ctx.reg_nonagg_flag.has_value()};
  // With a single row, skipping it and being done come to the same thing, so both targets share
  // one label placed at the very end.
  std::optional<BranchOffset> skip;
  if (ctx.reg_offset) {
    skip = b.allocate_label();
    targets.limit_label = skip;
    targets.offset_label = skip;
  }
  MERIDRA_CHECK(emit_result_row(b, ctx, plan, targets, *ctx.reg_result_cols_start));
  // SELECT DISTINCT over the one row: the check finds nothing, but its jump target must exist.
  if (plan.distinctness.distinct) {
    MERIDRA_INVARIANT(plan.distinctness.ctx.has_value(), "distinct context must exist");
    b.resolve_label_checked(plan.distinctness.ctx->label_on_conflict);
  }
  if (skip) b.resolve_label_checked(*skip);
  return Unit{};
}

// Belongs ahead of the row loop: inside it, the Integer instruction would reset the flag at each
// row. A flag is needed only when something must be computed outside the aggregates: SELECT
// count(*) FROM t gets none, SELECT count(*), x FROM t gets one. Without it reg_nonagg_flag stays
// as it was, and emit_ungrouped_aggregation tests that to decide on the fallback.
void init_first_row_columns(ProgramBuilder& b, EmitContext& ctx, const SelectPlan& plan) {
  if (!ctx.bare_columns.empty()) ctx.reg_bare_columns_start = b.alloc_registers(ctx.bare_columns.size());
  bool any = !ctx.bare_columns.empty();
  for (auto& c : plan.result_columns) any = any || c.contains_aggregates.empty();
  if (!any) return;
  const std::size_t f = b.alloc_register();
  b.emit_insn(insn::Integer{.value = 0, .dest = f});
  ctx.reg_nonagg_flag = f;
}

// Columns that contain aggregates are passed over because their values exist only after AggFinal.
// The others keep their own slot: for SELECT max(a), b with result registers starting at 20, only
// register 21 is written here.
EngineStatus emit_plain_columns(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
  for (std::size_t j = 0; j < plan.result_columns.size(); ++j) {
    if (!plan.result_columns[j].contains_aggregates.empty()) continue;
    // Not hoisted: a constant computed once at the program's start would go stale where its register is
    // shared (compound arms write one block of result registers) or nulled (the row of NULLs of a LEFT
    // JOIN to this query as a subquery).
    MERIDRA_CHECK(translate_expr_no_constant_opt(b, &plan.table_references, plan.result_columns[j].expr,
                                                 *ctx.reg_result_cols_start + j, ctx.resolver));
  }
  // The start register is part of the loop condition, so nothing is written when
  // init_first_row_columns has reserved no block for the bare columns.
  for (std::size_t k = 0; k < ctx.bare_columns.size() && ctx.reg_bare_columns_start; ++k) {
    MERIDRA_CHECK(translate_expr_no_constant_opt(b, &plan.table_references, ctx.bare_columns[k],
                                                 *ctx.reg_bare_columns_start + k, ctx.resolver));
  }
  return Unit{};
}

}  // namespace quorl::core
