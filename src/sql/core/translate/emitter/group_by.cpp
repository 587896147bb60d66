/*
 * Emits GROUP BY as bytecode that compares each row's keys with those of the current group and
 * calls an output subroutine when they change. Setup comes first and reserves registers, labels
 * and, when a sort order is given, a sorter. The loop body then evaluates a row and either stores
 * it in the sorter or steps it at once; with a sorter, the step is emitted after the table loop
 * and has a loop of its own. The finish comes last, since it places the output and clear
 * subroutines that the earlier code calls. GroupByMeta carries the shared registers and labels.
 */
#include "sql/core/translate/emitter/group_by.hpp"

#include "common/invariant.hpp"
#include "sql/core/schema/expr_equivalence.hpp"
#include "sql/core/translate/emitter/aggregation.hpp"
#include "sql/core/translate/emitter/order_by.hpp"
#include "sql/core/translate/emitter/result_row.hpp"
#include "sql/core/translate/expr/condition.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// The non-aggregate result columns that are equivalent to no GROUP BY expression, in result order.
std::vector<std::size_t> plain_columns(const SelectPlan& plan) {
  // Setup, loop body and finish each call this again, and register slots follow its order, so it
  // must give the same answer in all three. For SELECT a, b+1, count(*) GROUP BY a it returns {1}:
  // column 0 matches the key and column 2 holds an aggregate.
  std::vector<std::size_t> out;
  for (std::size_t j = 0; j < plan.result_columns.size(); ++j) {
    const auto& c = plan.result_columns[j];
    if (!c.contains_aggregates.empty()) continue;
    bool grouped = false;
    for (auto& g : plan.group_by->exprs) grouped = grouped || expressions_equivalent(c.expr, g);
    if (!grouped) out.push_back(j);
  }
  return out;
}

// Arguments are not shared: sum(x) and max(x) take two slots for the same x.
std::size_t total_arguments(const SelectPlan& plan) {
  std::size_t n = 0;
  for (auto& a : plan.aggregates) n += a.args.size();
  return n;
}

// The sorter's order and the step's key comparison both take their collation from here. If the two
// differed, keys that compare equal might not arrive next to each other, and one group would come
// out as several.
EngineResult<std::optional<Collation>> group_key_collation(const Expr& e, const TableReferences& refs) {
  if (auto* c = std::get_if<Expr::Column>(&e.v)) {
    const Table* t = refs.find_table(c->table);
    if (!t) return Err{EngineError::internal("table reference not found for group by column")};
    const Column* col = t->get_column_at(c->column);
    if (!col) return Err{EngineError::parse("column index out of bounds")};
    return col->collation;
  }
  return order_by_key_collation(e, refs);
}

}  // namespace

// Layout of the group-column block, in both row sources: one slot per GROUP BY expression, then one per
// plain result column (non-aggregate, equivalent to no GROUP BY expression), then one per bare column
// (these C slots are taken from the group's first row); the row layout that the loop body evaluates
// starts with the same G + C values, followed by every aggregate argument.
EngineStatus emit_group_by_setup(ProgramBuilder& b, EmitContext& ctx, const GroupBy& group_by, SelectPlan& plan) {
  auto meta = std::make_unique<GroupByMeta>();
  GroupByMeta& m = *meta;
  // The labels are made before any code is placed, because the Gosubs and jumps of setup and step
  // point forward to subroutines that only the finish places.
  for (BranchOffset* l :
       {&m.label_output_start, &m.label_output_skip, &m.label_after_group_columns, &m.label_output_emit,
        &m.label_group_by_end, &m.label_clear_start, &m.label_sorter_loop, &m.label_sorter_end, &m.label_same_group}) {
    *l = b.allocate_label();
  }
  const std::size_t g = group_by.exprs.size();
  const std::size_t c = plain_columns(plan).size() + ctx.bare_columns.size();
  m.non_group_column_count = c;
  m.reg_output_return = b.alloc_register();
  m.reg_data_flag = b.alloc_register();
  m.reg_abort_flag = b.alloc_register();
  m.reg_compare_start = b.alloc_registers(g);
  // The group columns and the aggregate registers must stay adjacent and in this order, because
  // the clear subroutine nulls both as one range.
  m.reg_group_columns_start = b.alloc_registers(g + c);
  if (!plan.aggregates.empty()) ctx.reg_agg_start = b.alloc_null_registers(plan.aggregates.size());
  m.reg_sorter_data = b.alloc_register();
  m.sorter_column_count = g + c + total_arguments(plan);
  m.reg_keys_start = b.alloc_registers(std::max<std::size_t>(m.sorter_column_count, 1));
  // Without a sort order the loop body steps rows as they are read, which groups correctly only if
  // rows with equal keys already come together.
  if (group_by.sort_order) {
    m.from_sorter = true;
    m.sorter_cursor = b.alloc_cursor_id(vdbe::CursorType::sorter());
    vdbe::SortOrderList order;
    vdbe::CollationList collations;
    for (std::size_t i = 0; i < g; ++i) {
      MERIDRA_TRY(auto coll, group_key_collation(group_by.exprs[i], plan.table_references));
      order.push_back((*group_by.sort_order)[i] == SortDirection::Desc ? vdbe::SortDirection::Desc
                                                                       : vdbe::SortDirection::Asc);
      collations.push_back(coll.value_or(Collation::Binary));
    }
    // Just the first g fields of the record are sort keys; the other columns and the aggregate
    // arguments ride along.
    b.emit_insn(insn::SorterOpen{.cursor_id = m.sorter_cursor, .columns = g, .order = std::move(order),
                                 .collations = std::move(collations)});
    // The pseudo table has a column for each field of the sorter's record, so that a sorted row
    // can be read back by position.
    auto pseudo = std::make_shared<PseudoTable>();
    pseudo->columns.resize(m.sorter_column_count);
    m.pseudo_cursor = b.alloc_cursor_id(vdbe::CursorType::pseudo_table(pseudo));
  }
  b.add_comment("clear group by abort flag");
  b.emit_insn(insn::Integer{.value = 0, .dest = m.reg_abort_flag});
  b.add_comment("initialize group by comparison registers to NULL");
  b.emit_insn(insn::Null{.dest = m.reg_compare_start,
                         .dest_end = g > 1 ? std::optional<std::size_t>(m.reg_compare_start + g - 1) : std::nullopt});
  b.add_comment("go to clear accumulator subroutine");
  m.reg_clear_return = b.alloc_register();
  // The clear runs once before the first row, since a first row whose keys compare equal to the
  // initial NULLs goes straight to accumulating without passing the new-group code.
  b.emit_insn(insn::Gosub{.target_pc = m.label_clear_start, .return_reg = m.reg_clear_return});
  ctx.meta_group_by = std::move(meta);
  return Unit{};
}

EngineStatus emit_group_by_loop_body(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  MERIDRA_INVARIANT(ctx.meta_group_by && plan.group_by, "group by metadata must exist for the loop body");
  GroupByMeta& m = *ctx.meta_group_by;
  // One running register fills the row in layout order: keys, plain columns, bare columns,
  // arguments. The step finds the values by offset alone, so these loops cannot be reordered on
  // their own.
  std::size_t r = m.reg_keys_start;
  for (auto& e : plan.group_by->exprs) MERIDRA_CHECK(translate_expr(b, &plan.table_references, e, r++, ctx.resolver));
  for (std::size_t j : plain_columns(plan)) {
    MERIDRA_CHECK(translate_expr(b, &plan.table_references, plan.result_columns[j].expr, r++, ctx.resolver));
  }
  for (const Expr& e : ctx.bare_columns) MERIDRA_CHECK(translate_expr(b, &plan.table_references, e, r++, ctx.resolver));
  for (auto& a : plan.aggregates) {
    for (auto& arg : a.args) MERIDRA_CHECK(translate_expr(b, &plan.table_references, arg, r++, ctx.resolver));
  }
  // The record has to hold every value the step will need, since the table cursors have moved on
  // by the time the sorted rows are read.
  if (m.from_sorter) {
    b.emit_insn(insn::MakeRecord{.start_reg = m.reg_keys_start,
                                 .count = m.sorter_column_count,
                                 .dest_reg = m.reg_sorter_data,
                                 .index_name = std::nullopt});
    b.emit_insn(insn::SorterInsert{.cursor_id = m.sorter_cursor, .record_reg = m.reg_sorter_data});
    return Unit{};
  }
  return emit_group_by_step(b, ctx, plan);
}

EngineStatus emit_group_by_step(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  if (!ctx.meta_group_by) return Err{EngineError::internal("meta_group_by not set")};
  if (!plan.group_by) return Err{EngineError::internal("group_by not set")};
  GroupByMeta& m = *ctx.meta_group_by;
  const std::size_t g = plan.group_by->exprs.size();
  const std::size_t c = m.non_group_column_count;
  std::size_t row = m.reg_keys_start;
  if (m.from_sorter) {
    b.emit_insn(insn::OpenPseudo{
        .cursor_id = m.pseudo_cursor, .content_reg = m.reg_sorter_data, .num_fields = m.sorter_column_count});
    // With no rows this jumps past the whole loop; the data flag is then still 0, so the finish
    // outputs no group.
    b.emit_insn(insn::SorterSort{.cursor_id = m.sorter_cursor, .pc_if_empty = m.label_sorter_end});
  }
  b.resolve_label_checked(m.label_sorter_loop);
  if (m.from_sorter) {
    b.emit_insn(insn::SorterData{
        .cursor_id = m.sorter_cursor, .dest_reg = m.reg_sorter_data, .pseudo_cursor = m.pseudo_cursor});
    // Sorted rows are unpacked into registers of their own, and from here on `row` stands for
    // whichever block holds the current row.
    row = b.alloc_registers(std::max<std::size_t>(m.sorter_column_count, 1));
    for (std::size_t i = 0; i < m.sorter_column_count; ++i) b.emit_column(m.pseudo_cursor, i, row + i);
  }
  // Keys are compared one by one, each under its own collation, so that a NOCASE key groups 'a' with 'A'.
  BranchOffset new_group = b.allocate_label();
  for (std::size_t i = 0; i < g; ++i) {
    MERIDRA_TRY(auto coll, group_key_collation(plan.group_by->exprs[i], plan.table_references));
    b.emit_insn(
        insn::Compare{.start_reg_a = m.reg_compare_start + i, .start_reg_b = row + i, .count = 1, .collation = coll});
    // An equal key leads to the next comparison and the last equal key to the same group; any
    // difference starts a new one. With two keys, (1, 'x') against (1, 'y') passes the first test
    // and leaves at the second.
    BranchOffset equal = i + 1 == g ? m.label_same_group : b.allocate_label();
    if (i == 0) b.add_comment("start new group if comparison is not equal");
    b.emit_insn(insn::Jump{.target_pc_lt = new_group, .target_pc_eq = equal, .target_pc_gt = new_group});
    if (i + 1 < g) b.resolve_label_checked(equal);
  }
  b.resolve_label_here(new_group);
  b.add_comment("check if ended group had data, and output if so");
  // The ended group must be output before the clear below, which nulls the registers the output
  // reads. On the first row the data flag is 0 and the call returns without a row.
  b.emit_insn(insn::Gosub{.target_pc = m.label_output_start, .return_reg = m.reg_output_return});
  // The amount counts registers beyond the first, so g - 1 copies all g keys.
  b.emit_insn(insn::Copy{.src_reg = row, .dst_reg = m.reg_compare_start, .amount = g - 1});
  b.add_comment("check abort flag");
  b.emit_insn(insn::IfPos{.reg = m.reg_abort_flag, .target_pc = m.label_group_by_end, .decrement_by = 0});
  b.add_comment("goto clear accumulator subroutine");
  b.emit_insn(insn::Gosub{.target_pc = m.label_clear_start, .return_reg = m.reg_clear_return});
  b.resolve_label_here(m.label_same_group);
  if (!ctx.reg_agg_start && !plan.aggregates.empty())
    return Err{EngineError::internal("aggregate registers must be initialized")};
  // Arguments start after the g + c group values. With g = 1, c = 1, sum(x) and group_concat(y,
  // ';'), x is at row + 2, y at row + 3 and the delimiter at row + 4.
  std::size_t p = g + c;
  for (std::size_t i = 0; i < plan.aggregates.size(); ++i) {
    const Aggregate& agg = plan.aggregates[i];
    const std::size_t argc = agg.args.size();
    MERIDRA_CHECK(check_aggregate_arguments(agg, argc));
    const std::size_t v = row + p;
    std::size_t delimiter = 0;
    switch (agg.func.kind()) {
      case AggFunc::GroupConcat:
      case AggFunc::StringAgg: {
        MERIDRA_TRY(Expr d, aggregate_delimiter(agg));
        if (argc >= 2) {
          delimiter = v + 1;  // the delimiter is an argument of the row like any other
        } else {
          // A delimiter that is not among the row's arguments has no slot in the row, so it gets
          // its own register and is translated without any table references.
          delimiter = b.alloc_register();
          MERIDRA_CHECK(translate_expr(b, nullptr, d, delimiter, ctx.resolver));
        }
        break;
      }
      case AggFunc::JsonGroupObject:
      // The second argument, the object's value, travels in the delimiter operand.
      case AggFunc::JsonbGroupObject: delimiter = v + 1; break;
      default: break;
    }
    const bool distinct_check =
        agg.func.kind() != AggFunc::StringAgg && (agg.func.kind() != AggFunc::External || argc == 1);
    if (distinct_check) emit_distinct_aggregate_check(b, agg, v);
    b.emit_insn(insn::AggStep{.acc_reg = *ctx.reg_agg_start + i,
                              .col = v,
                              .delimiter = delimiter,
                              .func = aggregate_step_func(agg),
                              .collation = aggregate_collation(agg, &plan.table_references)});
    if (agg.distinctness.distinct) {
      MERIDRA_INVARIANT(agg.distinctness.ctx.has_value(), "distinct aggregate context not populated");
      // Placed after the AggStep, so that a jump to this label leaves the accumulator as it was.
      b.resolve_label_checked(agg.distinctness.ctx->label_on_conflict);
    }
    p += argc;
  }
  b.add_comment("don't emit group columns if continuing existing group");
  // The flag is 0 just after a clear, so the copy below runs for a group's first row and is jumped
  // over for the rest.
  b.emit_insn(insn::If{.reg = m.reg_data_flag, .target_pc = m.label_after_group_columns, .jump_if_null = false});
  if (g + c > 0) b.emit_insn(insn::Copy{.src_reg = row, .dst_reg = m.reg_group_columns_start, .amount = g + c - 1});
  b.resolve_label_here(m.label_after_group_columns);
  b.add_comment("indicate data in accumulator");
  b.emit_insn(insn::Integer{.value = 1, .dest = m.reg_data_flag});
  if (m.from_sorter) {
    b.emit_insn(insn::SorterNext{.cursor_id = m.sorter_cursor, .pc_if_next = m.label_sorter_loop});
    b.resolve_label_checked(m.label_sorter_end);
  }
  return Unit{};
}

EngineStatus emit_group_by_finish(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  MERIDRA_INVARIANT(plan.group_by.has_value(), "group by not found");
  MERIDRA_INVARIANT(ctx.meta_group_by != nullptr, "group by metadata not found");
  GroupByMeta& m = *ctx.meta_group_by;
  const std::size_t g = plan.group_by->exprs.size();
  b.add_comment("emit row for final group");
  // No key change follows the last row, so its group is output here. The Goto below then keeps
  // control from running into the subroutines, which are entered by Gosub.
  b.emit_insn(insn::Gosub{.target_pc = m.label_output_start, .return_reg = m.reg_output_return});
  b.add_comment("group by finished");
  b.emit_insn(insn::Goto{.target_pc = m.label_group_by_end});
  b.resolve_label_here(m.label_output_start);
  b.add_comment("output group by row subroutine start");
  b.emit_insn(insn::IfPos{.reg = m.reg_data_flag, .target_pc = m.label_output_emit, .decrement_by = 0});
  // Falling through from the flag test, or failing HAVING, a group reaches this Return without a
  // row.
  b.resolve_label_here(m.label_output_skip);
  if (plan.distinctness.distinct) {
    MERIDRA_INVARIANT(plan.distinctness.ctx.has_value(), "distinct context must exist");
    b.resolve_label_here(plan.distinctness.ctx->label_on_conflict);
  }
  b.emit_insn(insn::Return{.return_reg = m.reg_output_return, .can_fallthrough = false});
  b.resolve_label_here(m.label_output_emit);
  // Accumulators are finalized in place before HAVING and the result columns are translated, since
  // both read the results from these registers.
  for (std::size_t i = 0; i < plan.aggregates.size(); ++i) {
    b.emit_insn(insn::AggFinal{.register_ = *ctx.reg_agg_start + i, .func = plan.aggregates[i].func});
  }
  // From here on an expression found in the cache is read from its register instead of being
  // computed from a table cursor that has moved on. The entries hold addresses into the plan, so
  // its expressions must stay where they are while the resolver is in use. With g = 2, one plain
  // and one bare column, the offsets are 0 and 1, then 2, then 3.
  for (std::size_t i = 0; i < g; ++i) {
    ctx.resolver.cached_expr_refs.emplace_back(&plan.group_by->exprs[i], m.reg_group_columns_start + i);
  }
  auto plain = plain_columns(plan);
  for (std::size_t n = 0; n < plain.size(); ++n) {
    ctx.resolver.cached_expr_refs.emplace_back(&plan.result_columns[plain[n]].expr, m.reg_group_columns_start + g + n);
  }
  for (std::size_t k = 0; k < ctx.bare_columns.size(); ++k) {
    ctx.resolver.cached_exprs.emplace_back(parser::copy_expr(ctx.bare_columns[k]),
                                           m.reg_group_columns_start + g + plain.size() + k);
  }
  for (std::size_t i = 0; i < plan.aggregates.size(); ++i) {
    ctx.resolver.cached_expr_refs.emplace_back(&plan.aggregates[i].original_expr, *ctx.reg_agg_start + i);
  }
  if (plan.group_by->having) {
    // The terms are joined by AND: a true one goes on to the next at `y`, a false one skips the
    // group.
    for (auto& h : *plan.group_by->having) {
      BranchOffset y = b.allocate_label();
      MERIDRA_CHECK(translate_condition_expr(b, &plan.table_references, h,
                                             ConditionMetadata{false, y, m.label_output_skip}, ctx.resolver));
      b.resolve_label_checked(y);
    }
  }
  if (!plan.order_by) {
    if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
    MERIDRA_CHECK(emit_result_row(
        b, ctx, plan, ResultRowTargets{m.label_group_by_end, m.label_output_skip, ctx.reg_nonagg_flag.has_value()},
        *ctx.reg_result_cols_start));
  } else {
    // With ORDER BY the group becomes a record in a second sorter, apart from the one that orders
    // rows by key.
    MERIDRA_INVARIANT(ctx.meta_sort.has_value(), "sort metadata must exist for ORDER BY");
    MERIDRA_CHECK(emit_sorter_record(b, ctx, plan));
  }
  b.emit_insn(insn::Return{.return_reg = m.reg_output_return, .can_fallthrough = false});
  b.add_comment("clear accumulator subroutine start");
  b.resolve_label_here(m.label_clear_start);
  // Only the group's own registers are cleared: the row being stepped stays intact.
  std::size_t last = m.reg_group_columns_start + g + m.non_group_column_count;
  // One past the last register to clear. With group columns at 10 and 11 and two aggregates at 12
  // and 13, it is 14 and the Null covers 10 to 13; without aggregates it is 12.
  if (ctx.reg_agg_start && !plan.aggregates.empty()) last = *ctx.reg_agg_start + plan.aggregates.size();
  if (last > m.reg_group_columns_start) {
    b.emit_insn(insn::Null{
        .dest = m.reg_group_columns_start,
        .dest_end = last - 1 > m.reg_group_columns_start ? std::optional<std::size_t>(last - 1) : std::nullopt});
  }
  for (auto& agg : plan.aggregates) {
    if (!agg.distinctness.distinct) continue;
    MERIDRA_INVARIANT(agg.distinctness.ctx.has_value(), "distinct aggregate context not populated");
    // The set of values seen is opened anew for each group, so that a value met in one group still
    // counts in the next.
    b.emit_insn(insn::OpenEphemeral{.cursor_id = agg.distinctness.ctx->cursor_id, .is_table = false});
  }
  // Marks the accumulators as empty, so that an output call before another row is stepped gives
  // nothing.
  b.emit_insn(insn::Integer{.value = 0, .dest = m.reg_data_flag});
  b.emit_insn(insn::Return{.return_reg = m.reg_clear_return, .can_fallthrough = false});
  b.resolve_label_checked(m.label_group_by_end);
  return Unit{};
}

}  // namespace quorl::core
