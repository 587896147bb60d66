// What a statement that stops with an error leaves behind. A statement that may change several rows opens
// the statement savepoint "_stmt" first; a schema change opens it at its very start, so that a refusal at
// any point of it takes back all it wrote, and the connection's schema is read again from what is left. By
// the action of the failing Halt (the conflict resolution in force):
// - Abort, and every other error: nothing of the statement's own work. Everything it changed is rolled
//   back to that savepoint and the savepoint released, so no row written before the failing one and no
//   row a REPLACE deleted survives, while the earlier statements of an open transaction keep theirs. A
//   statement that fails in auto-commit mode ends its transaction by rolling it back, and the connection
//   is back in auto-commit mode.
// - Fail: the Halt keeps the rows the statement finished before it stopped: the savepoint is released,
//   and in auto-commit mode the transaction commits before the error is reported. The constraint checks
//   of a row all come before its first write, so the failing row itself left nothing.
// - Rollback: the Halt rolls back the whole transaction, in every database, and the connection is back in
//   auto-commit mode (outside a transaction that is what Abort does).
// An interrupted statement may have stopped anywhere, between the writes of one row as well (its table
// written, an index not yet), where no savepoint of its own need be open. A statement that writes
// therefore takes its whole transaction with it when interrupted, in every database, and the connection
// is back in auto-commit mode; one that only reads ends as a failed one does.
#pragma once

#include <memory>

#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/program_state.hpp"

namespace quorl::core {
class Pager;
}

namespace quorl::core::vdbe {

// The name of the statement savepoint.
inline constexpr const char* kStatementSavepoint = "_stmt";

// Undoes the failed statement's changes as above. Failures of the rollback itself are not reported: the
// statement's own error is the one returned.
void abort_statement(const Program& program, ProgramState& state, const std::shared_ptr<Pager>& pager) noexcept;

// Rolls back the whole transaction of the statement's connection, as a Halt under Rollback does.
void roll_back_statement_transaction(const Program& program, ProgramState& state,
                                     const std::shared_ptr<Pager>& pager) noexcept;

// Undoes the interrupted statement's work as above.
void abort_interrupted_statement(const Program& program, ProgramState& state,
                                 const std::shared_ptr<Pager>& pager) noexcept;

}  // namespace quorl::core::vdbe
