/*
 * Emits the heads of a statement's nested loops, so that each head stands in the body of the loop
 * opened before it. A head clears the match flag of a LEFT JOIN table, positions the cursors by
 * scan, rowid lookup or seek, and then tests the terms placed at that loop. The loop labels and
 * match state live in the context, where the code that closes the loops picks them up again.
 */
#include "sql/core/translate/emitter/loop/loop_open.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/loop/loop_nest.hpp"
#include "sql/core/translate/emitter/loop/loop_terms.hpp"
#include "sql/core/translate/emitter/loop/scan_head.hpp"
#include "sql/core/translate/emitter/loop/seek_head.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// One column of another table, or one term that is not a plain column, empties the whole list.
// ORDER BY a.x, a.y DESC gives table a with (x, false) and (y, true); ORDER BY a.x, b.y gives no
// table and no columns. has_order_by stays true in both cases, and an empty ORDER BY list falls
// back to GROUP BY.
ModuleOrdering module_ordering(const std::optional<std::vector<OrderByItem>>& order_by,
                               const std::optional<GroupBy>& group_by) {
  ModuleOrdering ordering;
  ordering.has_order_by = order_by.has_value() && !order_by->empty();
  std::vector<std::pair<const Expr*, bool>> wanted;
  if (ordering.has_order_by) {
    for (auto& o : *order_by) wanted.emplace_back(&o.expr, o.direction == SortDirection::Desc);
  } else if (group_by) {
    for (auto& e : group_by->exprs) wanted.emplace_back(&e, false);
  }
  for (auto& [e, desc] : wanted) {
    const auto* c = std::get_if<Expr::Column>(&e->v);
    if (!c || (ordering.table && *ordering.table != c->table)) {
      ordering.table.reset();
      ordering.list.clear();
      break;
    }
    ordering.table = c->table;
    ordering.list.push_back(VirtualIndexOrderBy{static_cast<std::uint32_t>(c->column), desc});
  }
  return ordering;
}

// The head of the loop at join-order position k and the terms decided there.
EngineStatus open_loop(LoopNest& nest, std::size_t k) {
  ProgramBuilder& b = nest.b;
  EmitContext& ctx = nest.ctx;
  // Labels and match state are stored by place in joined_tables, not by loop depth: with join
  // order 2, 0, 1 the outermost loop (k = 0) uses entry 2.
  const std::size_t original_idx = nest.order[k].original_idx;
  const JoinedTable& t = nest.refs.joined_tables[original_idx];
  MERIDRA_INVARIANT(original_idx < ctx.loop_labels.size(), "table has no loop labels");
  TableLoopLabels& l = ctx.loop_labels[original_idx];
  const auto& left = ctx.meta_left_joins[original_idx];
  if (t.is_outer_join_rhs()) {
    MERIDRA_INVARIANT(left.has_value(), "a LEFT JOIN table has its match state");
    // This stands ahead of the loop's start, so it runs again for every row of the outer loops;
    // otherwise the match of an earlier left row would hide a later row that has none.
    b.emit_insn(insn::Integer{.value = 0, .dest = left->reg_match_flag});
  }
  const TableCursors cursors = find_cursor_ids(t, b);
  if (auto* s = std::get_if<AccessOperation::Scan>(&t.op.v)) {
    MERIDRA_CHECK(open_scan(nest, t, *s, cursors, l));
  } else {
    if (t.table.subquery() && !t.op.index()) {
      return Err{EngineError::internal("a subquery is sought only in its kept rows")};
    }
    if (auto* r = std::get_if<AccessOperation::RowidEq>(&t.op.v)) {
      MERIDRA_CHECK(open_rowid_lookup(nest, *r, cursors, l));
    } else {
      MERIDRA_CHECK(open_seek(nest, t, std::get<AccessOperation::Seek>(t.op.v), cursors, l));
    }
  }
  if (cursors.table && cursors.index) {
    b.emit_insn(insn::DeferredSeek{.index_cursor_id = *cursors.index, .table_cursor_id = *cursors.table});
  }
  MERIDRA_CHECK(emit_loop_terms(nest, k, true));
  // A failed ON term has jumped to next_row, past this store, so the flag becomes 1 only for a row
  // that met the ON terms.
  if (t.is_outer_join_rhs()) {
    b.resolve_label_here(left->label_set_match);
    b.emit_insn(insn::Integer{.value = 1, .dest = left->reg_match_flag});
  }
  // Terms of the WHERE clause come after the match flag, so that the NULL row of an unmatched LEFT JOIN
  // row re-enters above them and is filtered like any other row.
  return emit_loop_terms(nest, k, false);
}

}  // namespace

EngineStatus open_table_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                             const std::vector<JoinOrderMember>& join_order, std::vector<WhereTerm>& terms,
                             const std::optional<std::vector<OrderByItem>>& order_by,
                             const std::optional<GroupBy>& group_by) {
  LoopNest nest{b, ctx, refs, join_order, terms, module_ordering(order_by, group_by)};
  for (std::size_t k = 0; k < join_order.size(); ++k) MERIDRA_CHECK(open_loop(nest, k));
  return Unit{};
}

}  // namespace quorl::core
