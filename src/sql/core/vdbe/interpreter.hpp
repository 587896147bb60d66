// The interpreter loop and statement commit. run_program_step runs a program's instructions from the
// state's pc until one of them yields a row, ends the program, finds the database busy or the statement
// interrupted, or fails; the caller reads the row and calls again. When the program ends it hands its
// change count to the connection (inside a transaction too), and so does a statement that stops under
// FAIL, whose changes stay. commit_txn is the end-of-statement commit
// that Halt, HaltIfNull, AutoCommit and Savepoint share: it commits when the connection is in auto-commit
// mode.
// A statement found busy leaves nothing of its own and runs from its start when stepped again; one found
// busy after it handed out a row ends with the busy error instead (run again, it would hand that row out
// a second time), and answers it at every step until it is reset.
// A broken invariant inside a handler ends the step with InternalError; the process never stops. An
// interrupted statement leaves what abort_interrupted_statement leaves.
#pragma once

#include <memory>

#include "sql/core/error.hpp"
#include "sql/core/mvcc/mvcc_store.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/program_state.hpp"

namespace quorl::core::vdbe {

EngineResult<StepResult> run_program_step(const Program& program, ProgramState& state,
                                          const std::shared_ptr<Pager>& pager,
                                          const std::shared_ptr<MvccStore>& mv_store = nullptr);

// Hands the finished statement's change count to the connection (when the program counts changes).
void count_changes(const Program& program, const ProgramState& state);

// Done (or IO when an I/O round is needed; the synchronous engine completes its I/O inline).
EngineResult<StepResult> commit_txn(const Program& program, const std::shared_ptr<Pager>& pager, ProgramState& state,
                                    const std::shared_ptr<MvccStore>& mv_store);

}  // namespace quorl::core::vdbe
