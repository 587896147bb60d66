// Transactions and the end of a statement: Transaction begins what a program needs on the log and
// checks its schema version; Halt and HaltIfNull end a program (with a constraint error, or through
// statement commit); AutoCommit is BEGIN, COMMIT and ROLLBACK; Savepoint is SAVEPOINT, RELEASE and
// ROLLBACK TO; Checkpoint runs a log checkpoint.
#include <mutex>

#include "common/trace.hpp"

#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"
#include "sql/core/vdbe/execute/setting_action.hpp"
#include "sql/core/vdbe/interpreter.hpp"
#include "sql/core/vdbe/other_databases.hpp"
#include "sql/core/vdbe/schema_reload.hpp"
#include "sql/core/vdbe/statement_abort.hpp"
#include "sql/core/vdbe/statement_runs.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using namespace exec;

namespace {

HandlerResult from_step(EngineResult<StepResult> r) {
  if (!r.ok()) return Err{std::move(r).error()};
  return *r == StepResult::IO ? InsnFunctionStepResult::IO : InsnFunctionStepResult::Done;
}

EngineError constraint(std::string text) { return EngineError(EngineError::Kind::Constraint, std::move(text)); }

Pager& main_pager(const PagerRef& pager) {
  MERIDRA_INVARIANT(pager != nullptr, "the program runs with a pager");
  return *pager;
}

// Takes what the main database's log must grant for `write`; Busy when it refuses.
EngineResult<LockOutcome> begin_main(ConnectionState& conn, Pager& pager, bool write) {
  if (conn.transaction_state == TransactionState::None) {
    MERIDRA_TRY(LockOutcome read, pager.begin_read_tx());
    if (read == LockOutcome::Busy) return LockOutcome::Busy;
    if (!write) {
      conn.transaction_state = TransactionState::Read;
      return LockOutcome::Ok;
    }
  }
  if (write && conn.transaction_state != TransactionState::Write) {
    MERIDRA_TRY(LockOutcome w, pager.begin_write_tx());
    // A snapshot taken just now and not read yet that a commit published meanwhile left behind (another
    // process's, or one that the write lock found left whole by a writer that ended) is taken again once.
    if (w == LockOutcome::Busy && conn.transaction_state == TransactionState::None && pager.wal().commits_unread()) {
      pager.wal().end_read_tx();
      MERIDRA_TRY(LockOutcome read, pager.begin_read_tx());
      if (read == LockOutcome::Busy) return LockOutcome::Busy;
      MERIDRA_TRY(w, pager.begin_write_tx());
    }
    if (w == LockOutcome::Busy) {
      QUORL_TRACE_EVENT(trace, "quorl_core::vdbe::execute::txn_schema", "begin_write_tx busy");
      // The read transaction taken above is released again, so a retry starts from the same state.
      if (conn.transaction_state == TransactionState::None) pager.wal().end_read_tx();
      return LockOutcome::Busy;
    }
    conn.transaction_state = TransactionState::Write;
  }
  return LockOutcome::Ok;
}

}  // namespace

HandlerResult op_transaction(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                             const MvccStoreRef& store) {
  const auto& in = i.expect<insn::Transaction>();
  Pager& pg = main_pager(pager);
  ConnectionState& conn = connection(p, s);
  auto schema_changed = [&] {
    // A rollback that took back a schema change since the statement was prepared may have brought its
    // version back over other tables.
    if (s.schema_undos_at_prepare != 0 && s.schema_undos_at_prepare != conn.schema_undos + 1) return true;
    std::lock_guard<std::mutex> lock(pg.header().lock);
    return pg.header().schema_cookie != in.schema_cookie;
  };
  if (in.write && conn.read_only) return Err{EngineError(EngineError::Kind::ReadOnly)};
  if (store) {
    if (schema_changed()) return Err{EngineError(EngineError::Kind::SchemaChanged)};
    if (!s.mv_tx_id) {
      s.mv_tx_id = store->begin_tx();
      conn.mv_transactions.push_back(*s.mv_tx_id);
    }
    for (const SettingAction& action : p.setting_actions) MERIDRA_CHECK(run_setting_action(action, conn, pg, s));
    return advance(s);
  }
  MERIDRA_TRY(LockOutcome lock, begin_main(conn, pg, in.write));
  if (lock == LockOutcome::Busy) return InsnFunctionStepResult::Busy;
  s.snapshot = pg.snapshots_begun();
  // The schema version is the one of the snapshot just taken: a program translated against another
  // schema must not run on it.
  if (schema_changed()) return Err{EngineError(EngineError::Kind::SchemaChanged)};
  for (const SettingAction& action : p.setting_actions) MERIDRA_CHECK(run_setting_action(action, conn, pg, s));
  return advance(s);
}

namespace {

// The end of a statement that fails with `error` under the Halt's `action` (see statement_abort.hpp).
// Under Fail the statement savepoint is released, keeping the statement's rows (they count as its
// changes), and an auto-commit transaction commits first; that commit may wait for I/O, and the Halt,
// run again, resumes it.
HandlerResult fail_statement(const Program& p, ProgramState& s, const PagerRef& pager, const MvccStoreRef& store,
                             HaltAction action, EngineError error) {
  if (action == HaltAction::Rollback) {
    roll_back_statement_transaction(p, s, pager);
  } else if (action == HaltAction::Fail) {
    if (s.statement_savepoint_open && s.commit_phase != CommitPhase::Committing) {
      ConnectionState& conn = connection(p, s);
      MERIDRA_TRY(bool started_transaction, main_pager(pager).release_savepoint(kStatementSavepoint));
      s.statement_savepoint_open = false;
      MERIDRA_CHECK(savepoint_other_databases(conn, SavepointAction::Release, kStatementSavepoint));
      if (started_transaction) conn.auto_commit = true;
    }
    MERIDRA_TRY(StepResult committed, commit_txn(p, pager, s, store));
    if (committed == StepResult::IO) return InsnFunctionStepResult::IO;
    count_changes(p, s);
  }
  // Abort: the statement's work is undone where the error leaves the interpreter.
  return Err{std::move(error)};
}

}  // namespace

HandlerResult op_halt(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                      const MvccStoreRef& store) {
  const auto& in = i.expect<insn::Halt>();
  if (in.err_code != 0) {
    EngineError error = [&] {
      switch (in.err_code) {
        case 275: return constraint("CHECK constraint failed: " + in.description + " (19)");
        case 1299: return constraint("NOTNULL constraint failed: " + in.description + " (19)");
        case 1555: return constraint("UNIQUE constraint failed: " + in.description + " (19)");
        case 1811: return constraint(in.description);
        default: return constraint("undocumented halt error code " + std::to_string(in.err_code));
      }
    }();
    return fail_statement(p, s, pager, store, in.on_error, std::move(error));
  }
  return from_step(commit_txn(p, pager, s, store));
}

HandlerResult op_halt_if_null(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                              const MvccStoreRef& store) {
  const auto& in = i.expect<insn::HaltIfNull>();
  if (!s.value(in.target_reg).is_null()) return advance(s);
  if (in.err_code != 0) {
    EngineError error = [&] {
      switch (in.err_code) {
        case 1299: return constraint("NOT NULL constraint failed: " + in.description + " (19)");
        case 1555: return constraint("UNIQUE constraint failed: " + in.description + " (19)");
        default: return constraint("undocumented halt error code " + std::to_string(in.err_code));
      }
    }();
    return fail_statement(p, s, pager, store, in.on_error, std::move(error));
  }
  return from_step(commit_txn(p, pager, s, store));
}

HandlerResult op_auto_commit(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                             const MvccStoreRef& store) {
  const auto& in = i.expect<insn::AutoCommit>();
  if (s.commit_phase == CommitPhase::Committing) return from_step(commit_txn(p, pager, s, store));
  ConnectionState& conn = connection(p, s);
  if (in.auto_commit != conn.auto_commit) {
    if (!in.rollback) {
      conn.auto_commit = in.auto_commit;
      return from_step(commit_txn(p, pager, s, store));
    }
    const std::uint32_t cookie = header_schema_cookie(main_pager(pager));
    const std::vector<std::uint32_t> cookies = schema_cookies(conn, main_pager(pager));
    // A statement begun before the transaction is not the transaction's to end: it reads on in the snapshot
    // it began in, which the transaction began in too and the rollback returns to. One begun inside ends.
    // So does every one when the transaction wrote: the pages a statement holds may be ones it changed, and
    // read on they would give rows of a state that was never committed.
    auto changed = [](Pager& pg) { return !pg.dirty_pages().empty() || pg.wal().has_uncommitted_frames(); };
    bool wrote = main_pager(pager).wal().holds_write_tx() && changed(main_pager(pager));
    for (std::size_t db = 1; db < conn.database_count() && !wrote; ++db) {
      if (conn.database_transaction_state(db) != TransactionState::Write) continue;
      auto other = conn.database_pager(db);
      wrote = !other.ok() || changed(**other);
    }
    const bool keep_reading = conn.statements_open_outside > 0 && !wrote;
    main_pager(pager).rollback_tx(keep_reading);
    roll_back_other_databases(conn, keep_reading);
    ++conn.rollbacks;
    conn.auto_commit = true;
    conn.transaction_state = state_after_end(main_pager(pager).wal(), keep_reading);
    reload_schema_after_rollback(conn, main_pager(pager), cookie);
    note_schema_undone(conn, main_pager(pager), cookies);
    return InsnFunctionStepResult::Done;
  }
  if (conn.auto_commit) {
    return Err{EngineError(EngineError::Kind::TxError, in.rollback ? "cannot rollback - no transaction is active"
                                                                   : "cannot commit - no transaction is active")};
  }
  return Err{EngineError(EngineError::Kind::TxError, "cannot start a transaction within a transaction")};
}

HandlerResult op_savepoint(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                           const MvccStoreRef& store) {
  const auto& in = i.expect<insn::Savepoint>();
  if (s.commit_phase == CommitPhase::Committing) return from_step(commit_txn(p, pager, s, store));
  ConnectionState& conn = connection(p, s);
  Pager& pg = main_pager(pager);
  switch (in.op) {
    case SavepointAction::Begin: {
      if (!conn.auto_commit) {
        MERIDRA_CHECK(pg.begin_savepoint(in.name, false));
        MERIDRA_CHECK(savepoint_other_databases(conn, SavepointAction::Begin, in.name));
        s.statement_savepoint_open = s.statement_savepoint_open || in.name == kStatementSavepoint;
        return advance(s);
      }
      if (in.name != kStatementSavepoint) {
        // SAVEPOINT outside a transaction opens one as a deferred BEGIN does: the statements that follow
        // take the read or write lock they need, so a savepoint that only reads runs beside a writer.
        conn.auto_commit = false;
        MERIDRA_CHECK(pg.begin_savepoint(in.name, true));
        return advance(s);
      }
      // The statement's savepoint takes no lock of main of its own: the program's Transaction took what it
      // needs there, the write lock only when it writes main. One that writes only the temporary database or
      // attached ones goes on beside another process's writer of main.
      MERIDRA_TRY(LockOutcome lock, begin_main(conn, pg, false));
      if (lock == LockOutcome::Busy) return InsnFunctionStepResult::Busy;
      conn.auto_commit = false;
      MERIDRA_CHECK(pg.begin_savepoint(in.name, true));
      s.statement_savepoint_open = s.statement_savepoint_open || in.name == kStatementSavepoint;
      return advance(s);
    }
    case SavepointAction::Release: {
      if (in.name == kStatementSavepoint) s.statement_savepoint_open = false;
      MERIDRA_TRY(bool started_transaction, pg.release_savepoint(in.name));
      MERIDRA_CHECK(savepoint_other_databases(conn, SavepointAction::Release, in.name));
      if (!started_transaction) return InsnFunctionStepResult::Done;
      conn.auto_commit = true;
      return from_step(commit_txn(p, pager, s, store));
    }
    case SavepointAction::RollbackTo: {
      const std::uint32_t cookie = header_schema_cookie(pg);
      const std::vector<std::uint32_t> cookies = schema_cookies(conn, pg);
      MERIDRA_CHECK(pg.rollback_to_savepoint(in.name));
      reload_schema_after_rollback(conn, pg, cookie);
      const EngineStatus others = savepoint_other_databases(conn, SavepointAction::RollbackTo, in.name);
      // The trees made since the savepoint are gone, and those its drops moved are back where they were:
      // a statement that began reading one since reads on in pages of no tree, or of another.
      if (note_schema_undone(conn, pg, cookies)) ++conn.rollbacks;
      MERIDRA_CHECK(others);
      return advance(s);
    }
  }
  return advance(s);
}

HandlerResult op_checkpoint(const Program&, ProgramState& s, const Insn& i, const PagerRef& pager,
                            const MvccStoreRef&) {
  const auto& in = i.expect<insn::Checkpoint>();
  auto r = main_pager(pager).wal_checkpoint(in.checkpoint_mode);
  // A checkpoint held back by locks answers 1 in its first column; one that failed (no room in the
  // database file, a sync that failed) is the statement's error, as for a commit: a bare 1 would read as
  // "try again later" where the disk needs attention. Its frames stay in the log either way.
  if (!r.ok() && r.error().kind() != EngineError::Kind::Busy) return Err{std::move(r).error()};
  if (r.ok()) {
    s.set(in.dest, Value::integer(0));
    s.set(in.dest + 1, Value::integer(static_cast<std::int64_t>(r->num_wal_frames)));
    s.set(in.dest + 2, Value::integer(static_cast<std::int64_t>(r->num_checkpointed_frames)));
  } else {
    s.set(in.dest, Value::integer(1));
  }
  return advance(s);
}

}  // namespace quorl::core::vdbe
