/*
 * Emits the code that stores a FROM-clause subquery's rows in an ephemeral index and reads them
 * back. The fill is wrapped in guards that jump over it while the stored rows still hold. Inside,
 * the coroutine is run to its end, and each row it leaves in the result registers becomes one
 * entry: seek keys, sequence number, whole row. Reading copies the row part of an entry into the
 * same result registers.
 */
#include "sql/core/translate/emitter/loop/kept_subquery.hpp"

#include "sql/core/translate/emitter/loop/seek_key.hpp"
#include "sql/core/translate/optimizer/materialized_subquery.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// For a compound plan the destination is taken from its right-most SELECT. The pointer refers into
// the subquery's plan, so it must not outlive it.
const QueryDestination::CoroutineYield* subquery_coroutine(const JoinedTable& t) {
  const FromClauseSubquery* sub = t.table.subquery();
  if (!sub || !sub->plan) return nullptr;
  const SelectPlan* p = sub->plan->select()     ? sub->plan->select()
                        : sub->plan->compound() ? &sub->plan->compound()->right_most
                                                : nullptr;
  return p ? std::get_if<QueryDestination::CoroutineYield>(&p->query_destination.v) : nullptr;
}

EngineStatus keep_subquery_rows(ProgramBuilder& b, const JoinedTable& t, const Index& index, const SeekDef* def,
                                std::size_t cursor) {
  const FromClauseSubquery* sub = t.table.subquery();
  const QueryDestination::CoroutineYield* y = subquery_coroutine(t);
  if (!sub || !y || !sub->result_columns_start_reg) {
    return Err{EngineError::internal("a kept subquery has no coroutine to fill it")};
  }
  const std::size_t first = *sub->result_columns_start_reg;
  const std::size_t n = sub->columns.size();
  // The sequence number sits just before the row. With two key entries the keys are columns 0 and
  // 1, the sequence 2, and the row starts at 3.
  const std::size_t sequence = materialized_row_column(index, 0) - 1;
  // The row must end exactly where the index's columns end, and each column before the sequence
  // needs its affinity, as the copy loop below reads one per key.
  if (materialized_row_column(index, n) != index.columns.size() || (def && def->key_affinity.size() != sequence)) {
    return Err{EngineError::internal("the kept subquery's index does not match its row")};
  }
  const BranchOffset kept = b.allocate_label();
  const BranchOffset fill = b.allocate_label();
  const std::optional<std::size_t> flag = sub->kept_rows_flag_reg;
  // Rows from trees the statement may write are read again once one of them has been written since they
  // were read; with a flag as well, also at each run of their query. Rows read again at each use
  // (kept_rows_refilled) pass no guard.
  if (!sub->kept_rows_trees.empty()) {
    // Without a flag, unchanged trees are enough to keep the rows. With one, they only lead on to
    // the flag test, while a changed tree goes straight to the fill.
    const BranchOffset unchanged = flag ? b.allocate_label() : kept;
    b.emit_insn(insn::OnceUnchanged{.trees = sub->kept_rows_trees, .target_pc_when_reentered = unchanged});
    if (flag) {
      b.emit_insn(insn::Goto{.target_pc = fill});
      b.resolve_label_checked(unchanged);
    }
  }
  if (flag) {
    // A flag that is 0 or NULL falls through to the fill.
    b.emit_insn(insn::If{.reg = *flag, .target_pc = kept, .jump_if_null = false});
  } else if (sub->kept_rows_trees.empty() && !sub->kept_rows_refilled) {
    b.emit_insn(insn::Once{.target_pc_when_reentered = kept});
  }
  b.resolve_label_checked(fill);
  // Everything from here to `kept` is skipped while the rows hold, so the index keeps its earlier
  // entries.
  b.emit_insn(insn::OpenEphemeral{.cursor_id = cursor, .is_table = false});
  const std::size_t entry = b.alloc_registers(index.columns.size());
  const std::size_t one = b.alloc_register();
  const std::size_t record = b.alloc_register();
  // Reset at each fill and raised before each insert, so the first row is numbered 1.
  b.emit_insn(insn::Integer{.value = 0, .dest = entry + sequence});
  b.emit_insn(insn::Integer{.value = 1, .dest = one});
  // Sets the coroutine back to its start, so that a later fill gets its rows from the first again.
  b.emit_insn(insn::InitCoroutine{.yield_reg = y->yield_reg, .jump_on_definition = BranchOffset::offset(0),
                                  .start_offset = y->coroutine_implementation_start});
  const BranchOffset next = b.allocate_label();
  const BranchOffset done = b.allocate_label();
  b.resolve_label_here(next);
  b.emit_insn(insn::Yield{.yield_reg = y->yield_reg, .end_offset = done});
  for (std::size_t j = 0; j < sequence; ++j) {
    // The key is a copy, so the affinity changes only it; the row stored after it keeps the
    // subquery's own values.
    b.emit_insn(insn::Copy{.src_reg = first + index.columns[j].pos_in_table, .dst_reg = entry + j, .amount = 0});
    apply_affinity(b, entry + j, def->key_affinity[j]);
  }
  // Rows that are equal in every column still get separate entries, and rows with equal keys stay
  // in the order the coroutine gave them.
  b.emit_insn(insn::Add{.lhs = entry + sequence, .rhs = one, .dest = entry + sequence});
  // `amount` counts the registers beyond the first, so 3 columns take 2; with no columns, n - 1
  // would wrap around.
  if (n > 0) b.emit_insn(insn::Copy{.src_reg = first, .dst_reg = entry + sequence + 1, .amount = n - 1});
  b.emit_insn(insn::MakeRecord{
      .start_reg = entry, .count = index.columns.size(), .dest_reg = record, .index_name = index.name});
  b.emit_insn(insn::IdxInsert{.cursor_id = cursor, .record_reg = record, .unpacked_start = entry,
                              .unpacked_count = static_cast<std::uint16_t>(index.columns.size()),
                              .flags = vdbe::IdxInsertFlags{}});
  b.emit_insn(insn::Goto{.target_pc = next});
  b.resolve_label_checked(done);
  // Set only once the coroutine has ended, so the flag stands for a complete set of rows.
  if (sub->kept_rows_flag_reg) b.emit_insn(insn::Integer{.value = 1, .dest = *sub->kept_rows_flag_reg});
  b.resolve_label_checked(kept);
  return Unit{};
}

// Column i of the row goes to the i-th result register, the place the fill copied it from.
EngineStatus read_kept_row(ProgramBuilder& b, const JoinedTable& t, const Index& index, std::size_t cursor) {
  const FromClauseSubquery* sub = t.table.subquery();
  if (!sub || !sub->result_columns_start_reg) {
    return Err{EngineError::internal("a kept subquery has no result registers")};
  }
  for (std::size_t i = 0; i < sub->columns.size(); ++i) {
    b.emit_column(cursor, materialized_row_column(index, i), *sub->result_columns_start_reg + i);
  }
  return Unit{};
}

}  // namespace quorl::core
