/*
 * Sorts the rows of a SELECT in three emitted stages: the sorter is opened with a direction and a
 * collation per key, each row adds one record, and an output pass reads the records back in order.
 * The stages share the EmitContext. Opening sets meta_sort, the record stage notes where in the
 * record each result column stands, and the output pass sizes its pseudo cursor and finds the
 * columns from those notes. They must therefore run in this order on one context; without
 * meta_sort the last two return an internal error.
 */
#include "sql/core/translate/emitter/order_by.hpp"

#include "common/invariant.hpp"
#include "sql/core/schema/expr_equivalence.hpp"
#include "sql/core/translate/emitter/result_row.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/planner/expr_failure.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

vdbe::SortDirection direction(SortDirection d) {
  return d == SortDirection::Desc ? vdbe::SortDirection::Desc : vdbe::SortDirection::Asc;
}

}  // namespace

// A plain column is answered from the table's own definition, so one without a collation yields
// nullopt instead of a default. An unknown table, a column index out of range or a COLLATE name
// that does not resolve is returned as an error.
EngineResult<std::optional<Collation>> order_by_key_collation(const Expr& e, const TableReferences& refs) {
  if (auto* c = std::get_if<Expr::Column>(&e.v)) {
    const Table* t = refs.find_table(c->table);
    if (!t) return Err{EngineError::internal("table not found by internal id")};
    const Column* col = t->get_column_at(c->column);
    if (!col) return Err{EngineError::parse("column index out of bounds")};
    return col->collation;
  }
  if (auto* c = std::get_if<Expr::Collate>(&e.v)) {
    MERIDRA_TRY(Collation coll, collation_from_name(c->collation));
    return std::optional<Collation>(coll);
  }
  // A key orders as it compares: parentheses, unary plus and CAST keep the collation of what they hold.
  const ExprCollation c = expr_collation(e, &refs);
  if (c.kind == ExprCollation::Kind::None) return std::optional<Collation>{};
  return std::optional<Collation>(c.collation);
}

EngineStatus open_order_by_sorter(ProgramBuilder& b, EmitContext& ctx, const std::vector<OrderByItem>& order_by,
                                  const TableReferences& refs) {
  const std::size_t s = b.alloc_cursor_id(vdbe::CursorType::sorter());
  // One register serves both directions: the row's record is built in it before the insert, and
  // the output pass loads each sorted record back into it.
  const std::size_t d = b.alloc_register();
  ctx.meta_sort = SorterMeta{s, d, false};
  vdbe::SortOrderList order;
  vdbe::CollationList collations;
  for (auto& item : order_by) {
    MERIDRA_TRY(auto coll, order_by_key_collation(item.expr, refs));
    order.push_back(direction(item.direction));
    collations.push_back(coll);
  }
  // Under a LIMIT only the rows it (with its OFFSET) lets through need be kept: the registers are loaded
  // before the sorter opens.
  std::optional<std::size_t> keep;
  // With LIMIT 10 OFFSET 5 the sum register is used, since the output pass drops 5 of the 15 rows
  // that must be kept; without a sum the LIMIT register is enough. A limit not initialized here
  // leaves keep empty, and the sorter keeps every row.
  if (ctx.limit_ctx && ctx.limit_ctx->initialize_here) {
    keep = ctx.reg_limit_offset_sum ? *ctx.reg_limit_offset_sum : ctx.limit_ctx->reg_limit;
    ctx.meta_sort->keeps_first = true;
  }
  b.emit_insn(insn::SorterOpen{.cursor_id = s, .columns = order_by.size(), .order = std::move(order),
                               .collations = std::move(collations), .keep_reg = keep});
  return Unit{};
}

EngineStatus emit_sorter_record(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  if (!plan.order_by) return Err{EngineError::internal("order_by missing in plan")};
  if (!ctx.meta_sort) return Err{EngineError::internal("meta_sort not initialized")};
  const auto& keys = *plan.order_by;
  const std::size_t k = keys.size();
  const std::size_t n = plan.result_columns.size();
  // SELECT DISTINCT compares the selected columns only, so every result column is stored after the keys
  // and the DISTINCT probe covers exactly those registers.
  const bool distinct = plan.distinctness.distinct;
  // paired[i] is the ordinal of the first key equal to result column i; the break counts such a
  // column once in d. For SELECT a, b, c ORDER BY b, k = 1, n = 3 and d = 1, so the record is 3
  // wide: b, a, c, and the positions of a, b, c become 1, 0, 2.
  std::vector<std::optional<std::size_t>> paired(n);
  std::size_t d = 0;
  if (!distinct) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < k; ++j) {
        if (expressions_equivalent(plan.result_columns[i].expr, keys[j].expr)) {
          paired[i] = j;
          ++d;
          break;
        }
      }
    }
  }
  const std::size_t width = k + n - d;
  const std::size_t r = b.alloc_registers(width);
  for (std::size_t t = 0; t < k; ++t)
    MERIDRA_CHECK(translate_expr(b, &plan.table_references, keys[t].expr, r + t, ctx.resolver));
  // A row the sorter would not keep is left before its other columns are computed, unless computing
  // them may fail (the statement fails for that row all the same) or DISTINCT must see the row.
  std::optional<BranchOffset> skipped;
  bool may_fail = false;
  // Paired columns are left out of this test because they were already computed as keys, before
  // the skip could jump.
  for (std::size_t i = 0; i < n; ++i) may_fail = may_fail || (!paired[i] && expr_may_fail(plan.result_columns[i].expr));
  if (ctx.meta_sort->keeps_first && !distinct && !may_fail) {
    skipped = b.allocate_label();
    b.emit_insn(insn::SorterSkip{.cursor_id = ctx.meta_sort->cursor_id, .key_reg = r, .key_count = k,
                                 .target_pc = *skipped});
  }
  std::vector<std::size_t> skip;
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (paired[i]) {
      // A paired column reads its value from the key's field, and its index in the skip list makes
      // the output pass count one field less.
      ctx.result_column_sorter_positions[i] = *paired[i];
      skip.push_back(i);
      continue;
    }
    MERIDRA_CHECK(translate_expr(b, &plan.table_references, plan.result_columns[i].expr, r + k + m, ctx.resolver));
    ctx.result_column_sorter_positions[i] = k + m;
    ++m;
  }
  ctx.result_columns_to_skip = std::move(skip);
  // With DISTINCT nothing is paired, so the n columns fill r + k onwards without a gap. A
  // duplicate jumps away here, before its record is made or inserted.
  if (distinct) {
    MERIDRA_INVARIANT(plan.distinctness.ctx.has_value(), "distinct context must exist");
    emit_skip_if_seen(b, *plan.distinctness.ctx, n, r + k);
  }
  b.emit_insn(insn::MakeRecord{
      .start_reg = r, .count = width, .dest_reg = ctx.meta_sort->reg_sorter_data, .index_name = std::nullopt});
  b.emit_insn(insn::SorterInsert{.cursor_id = ctx.meta_sort->cursor_id, .record_reg = ctx.meta_sort->reg_sorter_data});
  // The label stands after the insert, so a row the sorter refuses goes on with whatever follows
  // an inserted one.
  if (skipped) b.resolve_label_checked(*skipped);
  return Unit{};
}

EngineStatus emit_order_by(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  if (!plan.order_by) return Err{EngineError::internal("order_by missing in plan")};
  BranchOffset loop = b.allocate_label();
  BranchOffset next = b.allocate_label();
  BranchOffset end = b.allocate_label();
  const std::size_t k = plan.order_by->size();
  const std::size_t n = plan.result_columns.size();
  const std::size_t skipped = ctx.result_columns_to_skip ? ctx.result_columns_to_skip->size() : 0;
  // Must equal the width emit_sorter_record used: the skip list has one entry for each paired
  // column, so its size is the d subtracted there.
  const std::size_t width = k + n - skipped;
  auto pseudo = std::make_shared<PseudoTable>();
  pseudo->columns.resize(width);
  const std::size_t pc = b.alloc_cursor_id(vdbe::CursorType::pseudo_table(pseudo));
  if (!ctx.meta_sort) return Err{EngineError::internal("meta_sort not initialized")};
  const SorterMeta sort = *ctx.meta_sort;
  b.emit_insn(insn::OpenPseudo{.cursor_id = pc, .content_reg = sort.reg_sorter_data, .num_fields = width});
  b.emit_insn(insn::SorterSort{.cursor_id = sort.cursor_id, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  // Tested before SorterData, so a row dropped by OFFSET is never unpacked; it jumps to next,
  // which still advances the sorter.
  emit_offset_skip(b, plan, next, ctx.reg_offset);
  b.emit_insn(insn::SorterData{.cursor_id = sort.cursor_id, .dest_reg = sort.reg_sorter_data, .pseudo_cursor = pc});
  if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
  // Puts the columns back in select-list order, whatever their place in the record. Two result
  // columns paired with the same key both read that one field.
  for (std::size_t i = 0; i < n; ++i) {
    b.emit_column(pc, ctx.result_column_sorter_positions[i], *ctx.reg_result_cols_start + i);
  }
  // Once LIMIT is used up this jumps to end, past SorterNext, and leaves the remaining records
  // unread.
  MERIDRA_CHECK(emit_result_row_and_limit(b, plan, *ctx.reg_result_cols_start, ctx.limit_ctx, end));
  b.resolve_label_checked(next);
  b.emit_insn(insn::SorterNext{.cursor_id = sort.cursor_id, .pc_if_next = loop});
  b.resolve_label_checked(end);
  return Unit{};
}

}  // namespace quorl::core
