#include "sql/core/translate/emitter/loop/seek_head.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/loop/automatic_index_build.hpp"
#include "sql/core/translate/emitter/loop/in_list_loop.hpp"
#include "sql/core/translate/emitter/loop/kept_subquery.hpp"
#include "sql/core/translate/emitter/loop/seek_instructions.hpp"
#include "sql/core/translate/emitter/loop/seek_key.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/optimizer/access_path.hpp"
#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// The cursor a seek moves and the registers its key takes (entry p in key_reg + p). An index-kind cursor
// (an index, or a WITHOUT ROWID table's own tree) is sought by key records, a rowid table by its rowid.
struct SeekTarget {
  std::size_t cursor = 0;
  bool is_index = false;
  std::size_t key_reg = 0;
  std::shared_ptr<Index> key;  // the columns the key entries stand for; null for the rowid

  std::optional<Collation> key_collation(std::size_t p) const {
    return key && p < key->columns.size() ? key->columns[p].collation : std::nullopt;
  }
};

// Positions the cursor at the start of the range (its first or last entry when there is no start key)
// and returns where a seek that finds nothing goes: the loop's exit, or the next value of an IN list.
EngineResult<BranchOffset> emit_range_start(LoopNest& nest, const AccessOperation::Seek& s, const SeekTarget& at,
                                            TableLoopLabels& l) {
  ProgramBuilder& b = nest.b;
  const SeekDef& def = s.seek_def;
  const std::size_t n = def.key.size();
  const std::size_t k = at.key_reg;
  // A seek that finds nothing for one value of an IN list goes on with the next value.
  BranchOffset miss = l.exit;
  if (!def.seek) {
    if (def.iter_dir == IterationDirection::Backwards)
      b.emit_insn(insn::Last{.cursor_id = at.cursor, .pc_if_empty = l.exit});
    else b.emit_insn(insn::Rewind{.cursor_id = at.cursor, .pc_if_empty = l.exit});
    return miss;
  }
  const std::size_t s_len = def.seek->len;
  std::optional<std::size_t> in_key;
  for (std::size_t p = 0; p < s_len; ++p) {
    if (def.key[p].expr.is<Expr::InList>() || def.key[p].expr.is<Expr::InSelect>()) in_key = p;
  }
  if (in_key) {
    MERIDRA_TRY(InListLoop loop, start_in_list(b, nest.ctx, nest.refs, at.key_collation(*in_key), def, *in_key, l));
    miss = loop.next;
    l.in_list = loop;
  }
  for (std::size_t p = 0; p < s_len; ++p) {
    if (p == in_key) {
      b.emit_column(l.in_list->cursor, 0, k + p);
      continue;
    }
    MERIDRA_CHECK(seek_key_into(b, nest.ctx, nest.refs, def, p, k + p));
    if (!is_nonnull(def.key[p].expr, nest.refs)) b.emit_insn(insn::IsNull{.reg = k + p, .target_pc = l.exit});
  }
  std::size_t used = s_len;
  if (def.seek->null_pad) {
    for (std::size_t p = s_len; p < n; ++p) b.emit_insn(insn::Null{.dest = k + p, .dest_end = std::nullopt});
    used = n;
  }
  b.emit_insn(seek_insn(def.seek->op, at.is_index, at.cursor, k, used, miss));
  return miss;
}

// Computes the entries of the end key that the start key did not and returns how many entries the end
// test compares (none without an end key).
EngineResult<std::size_t> emit_range_end_key(LoopNest& nest, const SeekDef& def, const SeekTarget& at,
                                             const TableLoopLabels& l) {
  if (!def.termination) return std::size_t{0};
  ProgramBuilder& b = nest.b;
  const std::size_t n = def.key.size();
  const std::size_t k = at.key_reg;
  const std::size_t s_len = def.seek ? def.seek->len : 0;
  const std::size_t t_len = def.termination->len;
  // A NULL bound compares true with nothing: the range is empty (the term it stands for is not
  // tested again, so the loop must not run on up to wherever NULL sorts).
  auto end_key_into = [&](std::size_t p) -> EngineStatus {
    if (def.key[p].expr.is<Expr::InList>() || def.key[p].expr.is<Expr::InSelect>())
      return Err{EngineError::internal("an IN list bounds no range")};
    MERIDRA_CHECK(seek_key_into(b, nest.ctx, nest.refs, def, p, k + p));
    if (!is_nonnull(def.key[p].expr, nest.refs)) b.emit_insn(insn::IsNull{.reg = k + p, .target_pc = l.exit});
    return Unit{};
  };
  if (def.termination_bound) {
    // The seek has read its key: the last entry now takes the range's other bound, which the end test
    // compares against (an IN list loop computes the start key again before its next seek).
    const std::size_t last = k + t_len - 1;
    MERIDRA_CHECK(translate_expr_no_constant_opt(b, &nest.refs, *def.termination_bound, last, nest.ctx.resolver));
    apply_affinity(b, last, def.termination_bound_affinity);
    if (!is_nonnull(*def.termination_bound, nest.refs)) b.emit_insn(insn::IsNull{.reg = last, .target_pc = l.exit});
    return t_len;
  }
  if (!def.termination->null_pad) {
    for (std::size_t p = s_len; p < t_len; ++p) MERIDRA_CHECK(end_key_into(p));
    return t_len;
  }
  for (std::size_t p = 0; p < n; ++p) {
    if (p == n - 1) b.emit_insn(insn::Null{.dest = k + p, .dest_end = std::nullopt});
    else if (p >= s_len && s_len < t_len) MERIDRA_CHECK(end_key_into(p));
  }
  return n;
}

// At the top of each iteration: leaves the range once the cursor has passed its end key.
void emit_range_end_test(ProgramBuilder& b, const SeekDef& def, const SeekTarget& at, std::size_t end_width,
                         BranchOffset miss, TableCursors cursors) {
  if (!def.termination) return;
  if (at.is_index) {
    b.emit_insn(idx_end_insn(def.termination->op, at.cursor, at.key_reg, end_width, miss));
    return;
  }
  const std::size_t w = b.alloc_register();
  b.emit_insn(insn::RowId{.cursor_id = *cursors.table, .dest = w});
  // Rowids are integers: the probe is compared under integer affinity, and a NULL ends the range (or the
  // rowids of this value of an IN list).
  b.emit_insn(rowid_end_insn(def.termination->op, w, at.key_reg, miss,
                             vdbe::CmpInsFlags{}.with_affinity(Affinity::Integer).with_jump_if_null(),
                             b.collation()));
}

}  // namespace

EngineStatus open_rowid_lookup(LoopNest& nest, const AccessOperation::RowidEq& r, TableCursors cursors,
                               const TableLoopLabels& l) {
  ProgramBuilder& b = nest.b;
  const std::size_t v = b.alloc_register();
  MERIDRA_CHECK(translate_expr(b, &nest.refs, r.cmp_expr, v, nest.ctx.resolver));
  apply_affinity(b, v, Affinity::Integer);
  MERIDRA_INVARIANT(cursors.table.has_value(), "Search::RowidEq requires a table cursor");
  b.emit_insn(insn::SeekRowid{.cursor_id = *cursors.table, .src_reg = v, .target_pc = l.next_row});
  return Unit{};
}

EngineStatus open_seek(LoopNest& nest, const JoinedTable& t, const AccessOperation::Seek& s, TableCursors cursors,
                       TableLoopLabels& l) {
  ProgramBuilder& b = nest.b;
  const bool kept_subquery = t.table.subquery() != nullptr;
  if (kept_subquery) {
    if (!s.index || !cursors.index) return Err{EngineError::internal("a subquery is sought only in its kept rows")};
    MERIDRA_CHECK(keep_subquery_rows(b, t, *s.index, &s.seek_def, *cursors.index));
  } else if (s.index && s.index->ephemeral) {
    MERIDRA_CHECK(build_automatic_index(b, t, *s.index, cursors));
  }
  MERIDRA_INVARIANT(cursors.index.has_value() || cursors.table.has_value(),
                    "Either index or table cursor must be opened");
  const SeekDef& def = s.seek_def;
  // Without an index of its own the seek walks the table's tree: by rowid, or by a WITHOUT ROWID table's key.
  std::shared_ptr<Index> key = s.index ? s.index : table_key_index(t.table);
  const bool is_index = key != nullptr;
  const SeekTarget at{cursors.index ? *cursors.index : *cursors.table, is_index, b.alloc_registers(def.key.size()),
                      std::move(key)};
  MERIDRA_TRY(BranchOffset miss, emit_range_start(nest, s, at, l));
  MERIDRA_TRY(std::size_t end_width, emit_range_end_key(nest, def, at, l));
  if (s.index && !s.index->ephemeral && !kept_subquery && !l.in_list) {
    using K = SeekKeyOperator::Kind;
    const bool past_equal = def.termination && (def.termination->op.kind == K::GT || def.termination->op.kind == K::LT);
    l.range_end = RangeEnd{at.key_reg, end_width, def.iter_dir == IterationDirection::Backwards, past_equal};
  }
  b.resolve_label_checked(l.start);
  emit_range_end_test(b, def, at, end_width, miss, cursors);
  if (kept_subquery) return read_kept_row(b, t, *s.index, *cursors.index);
  return Unit{};
}

}  // namespace quorl::core
