#include "sql/core/vdbe/statement_runs.hpp"

namespace quorl::core::vdbe {

void begin_step(ConnectionState& conn, ProgramState& state) noexcept {
  if (state.run_kind == RunKind::NotBegun) {
    if (conn.statements_stepping == 0) {
      state.run_kind = RunKind::Open;
      ++conn.statements_open;
      state.rollbacks_at_begin = conn.rollbacks;
      state.began_in_transaction = !conn.auto_commit;
      if (conn.auto_commit) ++conn.statements_open_outside;
    } else {
      state.run_kind = conn.transaction_state == TransactionState::None ? RunKind::Inner : RunKind::Nested;
    }
  }
  if (!state.stepping) {
    state.stepping = true;
    ++conn.statements_stepping;
  }
}

void end_step(ConnectionState& conn, ProgramState& state, bool goes_on) noexcept {
  if (state.stepping) {
    state.stepping = false;
    --conn.statements_stepping;
  }
  if (!goes_on) end_run(conn, state);
}

void end_run(ConnectionState& conn, ProgramState& state) noexcept {
  if (state.run_kind == RunKind::Open) {
    --conn.statements_open;
    if (!state.began_in_transaction) --conn.statements_open_outside;
  }
  state.run_kind = RunKind::NotBegun;
  state.snapshot = 0;
}

bool rolled_back_since(const ConnectionState& conn, const ProgramState& state) noexcept {
  return state.run_kind == RunKind::Open && state.rollbacks_at_begin != conn.rollbacks;
}

bool other_statements_open(const ConnectionState& conn, const ProgramState& state) noexcept {
  switch (state.run_kind) {
    case RunKind::Open: return conn.statements_open > 1;
    case RunKind::Inner: return false;
    default: return conn.statements_open > 0;
  }
}

}  // namespace quorl::core::vdbe
