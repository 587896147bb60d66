#include "sql/core/vdbe/statement_abort.hpp"

#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/database_writes.hpp"
#include "sql/core/vdbe/other_databases.hpp"
#include "sql/core/vdbe/schema_reload.hpp"
#include "sql/core/vdbe/statement_runs.hpp"

namespace quorl::core::vdbe {

namespace {

// The connection's whole transaction goes. A statement nested in another's step leaves it to that one,
// which hears of the failure; other statements that still read go on in the snapshots the transaction
// began in. Those begun inside a transaction (BEGIN) end with it, as at ROLLBACK.
void roll_back_transaction(ConnectionState& conn, Pager& pager, const ProgramState& state) {
  if (state.run_kind == RunKind::Nested) return;
  const bool others = other_statements_open(conn, state);
  const std::vector<std::uint32_t> cookies = schema_cookies(conn, pager);
  if (!conn.auto_commit) ++conn.rollbacks;
  pager.rollback_tx(others);
  roll_back_other_databases(conn, others);
  conn.auto_commit = true;
  conn.transaction_state = state_after_end(pager.wal(), others);
  note_schema_undone(conn, pager, cookies);
}

bool writes(const Program& program) {
  for (const InsnEntry& entry : program.instructions) {
    if (const auto* begin = entry.insn.get_if<insn::Transaction>(); begin && begin->write) return true;
    // A program that writes only the temporary or an attached database reads main at most.
    if (written_database(entry.insn)) return true;
  }
  return false;
}

}  // namespace

void abort_statement(const Program& program, ProgramState& state, const std::shared_ptr<Pager>& pager) noexcept {
  ConnectionState* run_on = state.connection_for(program);
  if (!pager || !run_on) return;
  ConnectionState& conn = *run_on;
  if (!conn.mv_transactions.empty()) return;
  try {
    const std::uint32_t cookie = header_schema_cookie(*pager);
    // Whether anything was taken back: only then may the schema in memory be ahead of the file's.
    bool undone = true;
    if (state.statement_savepoint_open) {
      state.statement_savepoint_open = false;
      (void)pager->rollback_to_savepoint(kStatementSavepoint);
      // The temporary and attached databases the statement wrote in go back with main.
      (void)savepoint_other_databases(conn, SavepointAction::RollbackTo, kStatementSavepoint);
      (void)savepoint_other_databases(conn, SavepointAction::Release, kStatementSavepoint);
      auto started = pager->release_savepoint(kStatementSavepoint);
      if (started.ok() && *started) roll_back_transaction(conn, *pager, state);
    } else if (conn.auto_commit && conn.transaction_state == TransactionState::Read &&
               other_statements_open(conn, state)) {
      // A reader that fails beside others that still read leaves their snapshot.
      undone = false;
    } else if (conn.auto_commit && conn.transaction_state != TransactionState::None) {
      roll_back_transaction(conn, *pager, state);
    } else {
      undone = false;
    }
    // A schema change the failed statement made in memory goes with its rows.
    reload_schema_after_rollback(conn, *pager, cookie, undone && program.changes_schema);
  } catch (...) {
    // The statement's error is reported; a rollback that cannot complete leaves the pager to recover.
  }
}

void roll_back_statement_transaction(const Program& program, ProgramState& state,
                                     const std::shared_ptr<Pager>& pager) noexcept {
  ConnectionState* run_on = state.connection_for(program);
  if (!pager || !run_on) return;
  ConnectionState& conn = *run_on;
  if (!conn.mv_transactions.empty()) return abort_statement(program, state, pager);
  try {
    const std::uint32_t cookie = header_schema_cookie(*pager);
    state.statement_savepoint_open = false;
    if (!conn.auto_commit || conn.transaction_state != TransactionState::None) {
      roll_back_transaction(conn, *pager, state);
    }
    reload_schema_after_rollback(conn, *pager, cookie, program.changes_schema);
  } catch (...) {
    // As for a failed statement: the constraint error is what the caller hears of.
  }
}

void abort_interrupted_statement(const Program& program, ProgramState& state,
                                 const std::shared_ptr<Pager>& pager) noexcept {
  ConnectionState* run_on = state.connection_for(program);
  if (!pager || !run_on || !writes(program)) return abort_statement(program, state, pager);
  ConnectionState& conn = *run_on;
  if (!conn.mv_transactions.empty()) return;
  try {
    const std::uint32_t cookie = header_schema_cookie(*pager);
    state.statement_savepoint_open = false;
    if (conn.transaction_state != TransactionState::None) roll_back_transaction(conn, *pager, state);
    reload_schema_after_rollback(conn, *pager, cookie, program.changes_schema);
  } catch (...) {
    // As for a failed statement: the interruption is what the caller hears of.
  }
}

}  // namespace quorl::core::vdbe
