// What a statement that stops with an error leaves behind: nothing of its own work. A statement that may
// change several rows opens the statement savepoint "_stmt" first; when it fails, everything it changed is
// rolled back to that savepoint and the savepoint released, so no row written before the failing one and
// no row a REPLACE deleted survives, while the earlier statements of an open transaction keep theirs. A
// statement that fails in auto-commit mode ends its transaction by rolling it back, and the connection is
// back in auto-commit mode.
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

// Undoes the interrupted statement's work as above.
void abort_interrupted_statement(const Program& program, ProgramState& state,
                                 const std::shared_ptr<Pager>& pager) noexcept;

}  // namespace quorl::core::vdbe
