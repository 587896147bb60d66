#include "sql/core/vdbe/interpreter.hpp"

#include <new>

#include "common/invariant.hpp"
#include "common/trace.hpp"
#include "sql/core/vdbe/statement_abort.hpp"
#include "sql/core/vdbe/statement_runs.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;

// A finished statement's count becomes the connection's: inside a transaction as well as at its commit.
void count_changes(const Program& program, const ProgramState& state) {
  if (!program.change_cnt_on) return;
  ConnectionState* conn = state.connection_for(program);
  if (!conn) return;
  conn->last_change_count = state.n_change;
  conn->total_change_count += state.n_change;
}

EngineResult<StepResult> run_program_step(const Program& program, ProgramState& state,
                                          const std::shared_ptr<Pager>& pager,
                                          const std::shared_ptr<MvccStore>& mv_store) {
  if (state.ended_busy) return Err{EngineError::busy()};
  try {
    for (;;) {
      if (state.interrupt_requested.load(std::memory_order_relaxed)) {
        abort_interrupted_statement(program, state, pager);
        return StepResult::Interrupt;
      }
      state.current_row.reset();
      if (state.pc >= program.instructions.size()) {
        return Err{EngineError::internal("pc " + std::to_string(state.pc) + " is past the end of the program")};
      }
      const InsnEntry& entry = program.instructions[state.pc];
      QUORL_TRACE_SPAN("trace_insn");
      HandlerResult r = entry.handler(program, state, entry.insn, pager, mv_store);
      if (!r.ok()) {
        abort_statement(program, state, pager);
        return Err{std::move(r).error()};
      }
      switch (*r) {
        case InsnFunctionStepResult::Step: continue;
        case InsnFunctionStepResult::Done:
          count_changes(program, state);
          return StepResult::Done;
        case InsnFunctionStepResult::IO: return StepResult::IO;
        case InsnFunctionStepResult::Row:
          state.handed_out_row = true;
          return StepResult::Row;
        case InsnFunctionStepResult::Busy: {
          // Refused, the statement leaves what a failed one leaves: nothing of its own, and no transaction
          // that it began, whatever database refused it. Stepped again, it runs from its start, unless
          // the caller has had rows of it: those would come again, and it ends with the error instead.
          abort_statement(program, state, pager);
          const bool handed_out_row = state.handed_out_row;
          state.rewind();
          if (!handed_out_row) return StepResult::Busy;
          state.ended_busy = true;
          return Err{EngineError::busy()};
        }
        case InsnFunctionStepResult::Interrupt:
          abort_interrupted_statement(program, state, pager);
          return StepResult::Interrupt;
      }
    }
  } catch (const meridra::common::InvariantError& e) {
    abort_statement(program, state, pager);
    return Err{EngineError::internal(e.what())};
  } catch (const std::bad_alloc&) {
    // Memory may run out between the writes of one row: undone as an interruption is.
    abort_interrupted_statement(program, state, pager);
    return Err{EngineError::internal("out of memory")};
  }
}

EngineResult<StepResult> commit_txn(const Program& program, const std::shared_ptr<Pager>& pager, ProgramState& state,
                                    const std::shared_ptr<MvccStore>& mv_store) {
  QUORL_TRACE_SPAN("commit_txn");
  ConnectionState* run_on = state.connection_for(program);
  if (!run_on) return StepResult::Done;
  ConnectionState& conn = *run_on;
  if (mv_store) {
    if (conn.auto_commit) {
      for (std::uint64_t tx : conn.mv_transactions) {
        auto r = mv_store->commit_tx(tx);
        if (!r.ok()) return Err{to_engine_error(r.error())};
      }
      conn.mv_transactions.clear();
    }
    return StepResult::Done;
  }
  QUORL_TRACE_EVENT(debug, "quorl_core::vdbe", "Halt auto_commit {}");
  if (!conn.auto_commit && state.commit_phase != CommitPhase::Committing) return StepResult::Done;
  // A statement run inside another's step reads and writes in that one's transaction, which goes on.
  if (state.run_kind == RunKind::Nested) return StepResult::Done;
  // Another statement still reads: the snapshots stay, and what this one wrote is committed and read on
  // from, as the new state of its connection.
  const bool others = other_statements_open(conn, state);
  for (std::size_t i = std::max<std::size_t>(1, state.next_attached_to_commit); i < conn.database_count(); ++i) {
    auto tx = conn.database_transaction_state(i);
    if (!tx || *tx == TransactionState::None || (others && *tx == TransactionState::Read)) continue;
    state.next_attached_to_commit = i;
    // Other statements still reading keep a snapshot of the commit, taken before its write lock goes back.
    MERIDRA_CHECK(conn.commit_database_transaction(i, others));
  }
  state.next_attached_to_commit = 1;
  // The transaction ends here. A savepoint still open on main was taken in it (one that wrote nothing to
  // main, whose end below writes nothing and so leaves them): it ends with it, or a later RELEASE or
  // ROLLBACK TO of its name would act on another transaction. A commit that writes ends them itself,
  // and one that fails leaves them with the transaction it leaves open.
  if (pager && conn.transaction_state != TransactionState::Write) pager->forget_savepoints();
  switch (conn.transaction_state) {
    case TransactionState::None: break;
    case TransactionState::Read:
      if (others) break;
      conn.transaction_state = TransactionState::None;
      if (pager) pager->wal().end_read_tx();
      break;
    case TransactionState::Write: {
      QUORL_TRACE_SPAN("step_end_write_txn");
      MERIDRA_INVARIANT(pager != nullptr, "a write transaction has a pager");
      // The statements that still read go on in a snapshot of this commit, taken before the write lock
      // goes back.
      MERIDRA_CHECK(commit_write_transaction(*pager, others, conn.transaction_state));
      break;
    }
  }
  state.commit_phase = CommitPhase::Ready;
  return StepResult::Done;
}

}  // namespace quorl::core::vdbe
