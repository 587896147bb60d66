// The temporary and attached databases (index 1 and up) in a transaction of their connection: each has
// its own pager, so whatever main's pager does to undo work, theirs must do too. A savepoint opened on
// main is opened on every database the connection writes in at that moment, and on one that begins to
// write later (Connection::begin_database_transaction), so that RELEASE and ROLLBACK TO, and the
// statement savepoint of a failing statement, undo the work of every database the statement or the
// savepoint touched. After a rollback the schema of every database that was writing is read again.
// Thread-safety: the connection's thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "sql/core/error.hpp"
#include "sql/core/vdbe/operands.hpp"

namespace quorl::core {
class Pager;
}

namespace quorl::core::vdbe {

class ConnectionState;
class Program;
class ProgramState;

// The pager of database `db` (1 and up) for an instruction of the run `state` of `program`: a read (or,
// with `write`, a write) transaction is begun on it unless one is open. At the run's first use of the
// database its identity and schema version are checked against the ones the program was translated by:
// SchemaChanged when another file (or none) took its place in the list, or another connection or process
// changed the schema since, as main's Transaction instruction does. Null when the database refuses the
// transaction as busy.
EngineResult<std::shared_ptr<Pager>> open_other_database(const Program& program, ProgramState& state, std::size_t db,
                                                        bool write);

// Applies a savepoint operation of main to every other database holding a write transaction. A
// database that does not know the savepoint (it began to write after it was released) is passed over;
// any other failure is returned.
EngineStatus savepoint_other_databases(ConnectionState& connection, SavepointAction op, const std::string& name);

// Rolls back every other database's transaction (a ROLLBACK, or a failed statement that began the
// transaction); `keep_reading`: other statements still read, in the snapshots the transactions began in.
void roll_back_other_databases(ConnectionState& connection, bool keep_reading = false) noexcept;

}  // namespace quorl::core::vdbe
