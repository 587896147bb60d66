// The temporary and attached databases (index 1 and up) in a transaction of their connection: each has
// its own pager, so whatever main's pager does to undo work, theirs must do too. A savepoint opened on
// main is opened on every database the connection writes in at that moment, and on one that begins to
// write later (Connection::begin_database_transaction), so that RELEASE and ROLLBACK TO, and the
// statement savepoint of a failing statement, undo the work of every database the statement or the
// savepoint touched. After a rollback the schema of every database that was writing is read again.
// Thread-safety: the connection's thread.
#pragma once

#include <string>

#include "sql/core/error.hpp"
#include "sql/core/vdbe/operands.hpp"

namespace quorl::core::vdbe {

class ConnectionState;

// Applies a savepoint operation of main to every other database holding a write transaction. A
// database that does not know the savepoint (it began to write after it was released) is passed over;
// any other failure is returned.
EngineStatus savepoint_other_databases(ConnectionState& connection, SavepointAction op, const std::string& name);

// Rolls back every other database's transaction (a ROLLBACK, or a failed statement that began the
// transaction); `keep_reading`: other statements still read, in the snapshots the transactions began in.
void roll_back_other_databases(ConnectionState& connection, bool keep_reading = false) noexcept;

}  // namespace quorl::core::vdbe
