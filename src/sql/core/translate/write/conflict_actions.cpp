/*
 * Emits the bytecode that settles a row's constraint conflicts: deleting the row in the way,
 * skipping the new row, filling in a default, or halting. halt_action maps a conflict clause to
 * what the halt does, and both the NOT NULL check and emit_conflict_halt decide from that action
 * whether the statement's earlier work is kept. Deletions build index keys from the row under the
 * table cursor, so the cursor has to stand on that row when they start.
 */
#include "sql/core/translate/write/conflict_actions.hpp"

#include <algorithm>
#include <numeric>

#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/planner/rewrite.hpp"
#include "sql/core/translate/write/index_key.hpp"
#include "sql/core/types/affinity.hpp"

namespace quorl::core {

namespace insn = vdbe::insn;
using Resolve = parser::ResolveType;

void emit_delete_conflicting_row(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t table_cursor,
                                 const std::vector<IndexCursor>& indexes) {
  // Index entries go before the row: their keys are read through table_cursor, which no longer has
  // the row to offer once Delete has run.
  for (const IndexCursor& ic : indexes) {
    const std::size_t key = emit_index_key_from_cursor(b, table, *ic.index, table_cursor);
    // The key is the index's columns plus the rowid, hence the + 1: an index on (a, b) is deleted
    // by a key of three registers.
    b.emit_insn(insn::IdxDelete{.start_reg = key, .num_regs = ic.index->columns.size() + 1, .cursor_id = ic.cursor});
  }
  b.emit_insn(insn::Delete{.cursor_id = table_cursor});
}

void emit_replace_row(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t table_cursor,
                      std::size_t rowid_reg, const std::vector<IndexCursor>& indexes) {
  const vdbe::BranchOffset gone = b.allocate_label();
  // The seek puts the cursor on the row for the key reads, and jumps past the deletion when no
  // such row exists. One row can conflict on two unique indexes, and by the second conflict it is
  // already gone.
  b.emit_insn(insn::SeekRowid{.cursor_id = table_cursor, .src_reg = rowid_reg, .target_pc = gone});
  emit_delete_conflicting_row(b, table, table_cursor, indexes);
  b.resolve_label_checked(gone);
}

vdbe::HaltAction halt_action(std::optional<Resolve> resolution) {
  // An absent resolution equals neither value and so falls through to Abort.
  if (resolution == Resolve::Rollback) return vdbe::HaltAction::Rollback;
  if (resolution == Resolve::Fail) return vdbe::HaltAction::Fail;
  return vdbe::HaltAction::Abort;
}

void emit_conflict_halt(vdbe::ProgramBuilder& b, std::optional<Resolve> resolution, bool savepoint,
                        std::size_t err_code, const std::string& description) {
  const vdbe::HaltAction action = halt_action(resolution);
  // The rollback comes before Halt, since nothing after Halt runs. FAIL skips it because its
  // finished rows stay.
  if (savepoint && action != vdbe::HaltAction::Fail) {
    b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::RollbackTo, .name = "_stmt"});
  }
  // Under FAIL the rows already written survive, so the pending AUTOINCREMENT state is written out
  // before the program stops.
  if (action == vdbe::HaltAction::Fail) b.emit_autoincrement_flushes();
  b.emit_insn(insn::Halt{.err_code = err_code, .description = description, .on_error = action});
}

EngineStatus emit_not_null_check(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t column,
                                 std::size_t reg, std::optional<Resolve> resolution, vdbe::BranchOffset skip_row,
                                 bool savepoint, ExprEnv& env) {
  const Column& c = table.columns[column];
  const std::string description = table.name + "." + c.name.value_or("");
  // The statement's OR clause, else the column's NOT NULL ... ON CONFLICT clause.
  if (!resolution) resolution = c.notnull_conflict;
  if (resolution == Resolve::Ignore) {
    // A NULL here is no error: the jump leaves the row unwritten, and a non-NULL value falls
    // through to the code after the check.
    b.emit_insn(insn::IsNull{.reg = reg, .target_pc = skip_row});
    return meridra::common::Unit{};
  }
  const vdbe::HaltAction action = halt_action(resolution);
  // REPLACE on a column without a default has nothing to put in place of the NULL, and halt_action
  // makes it an ABORT.
  const bool use_default = resolution == Resolve::Replace && c.default_expr;
  const bool roll_back = savepoint && action != vdbe::HaltAction::Fail;
  const bool keeps_rows = action == vdbe::HaltAction::Fail && !b.autoincrement_stack.empty();
  // With nothing to do ahead of the halt, as for ABORT without a savepoint, a single HaltIfNull is
  // the whole check.
  if (!use_default && !roll_back && !keeps_rows) {
    b.emit_insn(insn::HaltIfNull{.target_reg = reg, .description = description, .err_code = 1299, .on_error = action});
    return meridra::common::Unit{};
  }
  // A non-NULL value jumps over everything below, because the default, the rollback and the
  // flushes must take effect for a NULL alone.
  const vdbe::BranchOffset present = b.allocate_label();
  b.emit_insn(insn::NotNull{.reg = reg, .target_pc = present});
  if (use_default) {
    // The default is computed at this point into the row's own register, so it must stay behind
    // the NotNull jump or it would overwrite a value that was given.
    MERIDRA_TRY(const Expr value, rewritten_copy(*c.default_expr));
    MERIDRA_CHECK(translate_expr_no_constant_opt(b, nullptr, value, reg, env));
    // The default gets the column's affinity as a supplied value would: '5' for an INTEGER column
    // becomes 5.
    b.emit_insn(
        insn::Affinity{.start_reg = reg, .count = 1, .affinities = std::string(1, affinity_letter(c.affinity()))});
    if (keeps_rows) b.emit_insn(insn::NotNull{.reg = reg, .target_pc = present});
  } else if (roll_back) {
    b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::RollbackTo, .name = "_stmt"});
  }
  if (keeps_rows) b.emit_autoincrement_flushes();
  // The register is tested again because a default may itself evaluate to NULL; a usable default
  // passes on to the label.
  b.emit_insn(insn::HaltIfNull{.target_reg = reg, .description = description, .err_code = 1299, .on_error = action});
  b.resolve_label_checked(present);
  return meridra::common::Unit{};
}

void emit_constraint_halt(vdbe::ProgramBuilder& b, std::optional<Resolve> statement_resolution,
                          std::optional<Resolve> constraint_resolution, const std::string& description) {
  // The statement's clause wins: UPDATE OR FAIL on a constraint declared ON CONFLICT ROLLBACK
  // fails without rolling back the transaction.
  const auto in_force = statement_resolution ? statement_resolution : constraint_resolution;
  emit_conflict_halt(b, in_force, b.nesting_depth == 0, 1555, description);
}

std::vector<std::size_t> replace_last(const std::vector<Resolve>& resolutions) {
  std::vector<std::size_t> order(resolutions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The stable partition keeps declaration order within both groups: REPLACE, ABORT, REPLACE,
  // IGNORE gives the order 1, 3, 0, 2.
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return resolutions[i] != Resolve::Replace; });
  return order;
}

}  // namespace quorl::core
