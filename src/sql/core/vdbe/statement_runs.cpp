/*
 * Tracks which runs of a connection are open and which are inside a step, using counters on the
 * connection and a kind kept in each run's state. begin_step settles the kind once, and end_step
 * passes to end_run when the run does not go on. The queries below read these counters and the
 * list of open runs.
 */
#include "sql/core/vdbe/statement_runs.hpp"

#include <algorithm>

#include "sql/core/vdbe/program.hpp"

namespace quorl::core::vdbe {

namespace {

// Whether an instruction of `program` opens a cursor on tree `root` of database `db`.
bool program_opens(const Program& program, std::size_t db, std::uint64_t root) {
  for (const InsnEntry& entry : program.instructions) {
    if (const auto* read = entry.insn.get_if<insn::OpenRead>()) {
      if (read->db == db && read->root_page == root) return true;
    } else if (const auto* write = entry.insn.get_if<insn::OpenWrite>()) {
      // A root held in a register is not known from the program; the caller's has_cursor_on check
      // finds such a cursor once it is open.
      if (write->db == db && write->root_page.kind == RegisterOrLiteral::Kind::Literal &&
          write->root_page.value == root) {
        return true;
      }
    } else if (const auto* check = entry.insn.get_if<insn::IntegrityCk>()) {
      if (check->db == db && std::find(check->roots.begin(), check->roots.end(), root) != check->roots.end()) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void begin_step(ConnectionState& conn, const Program& program, ProgramState& state) {
  if (state.run_kind == RunKind::NotBegun) {
    // No statement is stepping, so this run is outermost and enters the list and the counts. Inner
    // and nested runs enter neither.
    if (conn.statements_stepping == 0) {
      conn.open_runs.push_back(OpenRun{&program, &state});
      state.run_kind = RunKind::Open;
      ++conn.statements_open;
      state.rollbacks_at_begin = conn.rollbacks;
      state.began_in_transaction = !conn.auto_commit;
      if (conn.auto_commit) ++conn.statements_open_outside;
    } else {
      state.run_kind = conn.transaction_state == TransactionState::None ? RunKind::Inner : RunKind::Nested;
    }
  }
  // The flag makes a repeated begin_step count once, keeping statements_stepping paired with
  // end_step.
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
    std::erase_if(conn.open_runs, [&](const OpenRun& run) { return run.state == &state; });
    // Uses the mode noted at the beginning, since auto_commit may have changed during the run.
    if (!state.began_in_transaction) --conn.statements_open_outside;
  }
  // Resetting the kind makes a second end_run leave the counters alone.
  state.run_kind = RunKind::NotBegun;
  state.snapshot = 0;
}

bool rolled_back_since(const ConnectionState& conn, const ProgramState& state) noexcept {
  return state.run_kind == RunKind::Open && state.rollbacks_at_begin != conn.rollbacks;
}

bool other_statements_open(const ConnectionState& conn, const ProgramState& state) noexcept {
  switch (state.run_kind) {
    // The count includes this run itself, so 1 means no other; in the default case this run is
    // uncounted, and 1 already means another.
    case RunKind::Open: return conn.statements_open > 1;
    case RunKind::Inner: return false;
    default: return conn.statements_open > 0;
  }
}

bool tree_read_by_other_statements(const ConnectionState& conn, const ProgramState& state, std::size_t db,
                                   std::uint64_t root, const Pager& pager) noexcept {
  for (const OpenRun& run : conn.open_runs) {
    if (run.state == &state) continue;
    if (program_opens(*run.program, db, root) || run.state->has_cursor_on(pager, root)) return true;
  }
  return false;
}

}  // namespace quorl::core::vdbe
