/*
 * Emits the opening of a loop that feeds a seek one IN value at a time. The values go into an
 * ephemeral index, which sorts them and drops duplicates, and its cursor then walks them. A
 * subquery's values are filled in by its own emitter, a literal list's here. The caller emits the
 * seek after this code, and the step that moves the cursor on and returns to the loop's top.
 */
#include "sql/core/translate/emitter/loop/in_list_loop.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/expr/ephemeral_index.hpp"
#include "sql/core/translate/expr/expression_subquery.hpp"
#include "sql/core/translate/emitter/loop/seek_key.hpp"
#include "sql/core/translate/emitter/result_row.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"

namespace quorl::core {

using vdbe::CursorType;
namespace insn = vdbe::insn;

EngineResult<InListLoop> start_in_list(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                                       std::optional<Collation> collation, const SeekDef& def, std::size_t q,
                                       const TableLoopLabels& l) {
  const Expr& key = def.key[q].expr;
  const auto* in = std::get_if<Expr::InList>(&key.v);
  const auto* in_select = std::get_if<Expr::InSelect>(&key.v);
  MERIDRA_INVARIANT((in && in->rhs.has_value()) || (in_select && in_select->rhs && in_select->lhs),
                    "an IN list seek needs its values");
  const Expr& lhs = in ? *in->lhs : *in_select->lhs;
  auto values = ephemeral_index("in_list_" + std::to_string(b.offset()), {lhs.display()}, {collation});
  const bool column_desc = def.key[q].direction == SortDirection::Desc;
  // The values are walked backwards when exactly one of the two holds: a descending column or a
  // backwards scan. A descending column scanned backwards yields ascending values, so the walk
  // goes forwards.
  InListLoop loop{b.alloc_cursor_id(CursorType::btree_index(values)), b.allocate_label(), b.allocate_label(),
                  column_desc != (def.iter_dir == IterationDirection::Backwards)};
  const Affinity affinity = q < def.key_affinity.size() ? def.key_affinity[q] : Affinity::Blob;
  if (in_select) {
    MERIDRA_CHECK(
        emit_in_subquery_values(b, ctx.resolver, refs, *in_select->rhs, loop.cursor, values->name, affinity));
  } else {
    BranchOffset built = b.allocate_label();
    b.emit_insn(insn::Once{.target_pc_when_reentered = built});
    b.emit_insn(insn::OpenEphemeral{.cursor_id = loop.cursor, .is_table = false});
    const std::size_t v = b.alloc_register();
    for (const Expr& value : *in->rhs) {
      BranchOffset skip = b.allocate_label();
      // Every value passes through the one register v. Were constants loaded ahead of the loop
      // code, each would overwrite the one before and only the last would be inserted.
      MERIDRA_CHECK(translate_expr_no_constant_opt(b, &refs, value, v, ctx.resolver));
      apply_affinity(b, v, affinity);
      // Tested after the affinity is applied and before the insert, so no NULL enters the index.
      b.emit_insn(insn::IsNull{.reg = v, .target_pc = skip});
      emit_skip_if_seen(b, DistinctCtx{loop.cursor, values->name, skip}, 1, v);
      b.resolve_label_checked(skip);
    }
    b.resolve_label_checked(built);
  }
  // Placed after `built`, so each opening of the loop starts over at the first value even when the
  // fill is skipped.
  if (loop.backwards) b.emit_insn(insn::Last{.cursor_id = loop.cursor, .pc_if_empty = l.exit});
  else b.emit_insn(insn::Rewind{.cursor_id = loop.cursor, .pc_if_empty = l.exit});
  b.resolve_label_checked(loop.top);
  return loop;
}

}  // namespace quorl::core
