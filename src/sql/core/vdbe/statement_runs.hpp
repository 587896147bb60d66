// The runs of a connection's statements, counted so that a transaction the connection holds outside
// BEGIN ends with the last statement that reads in it, not with the first that ends. A run is open from
// its first step until it is done, fails or is reset; while an open statement waits at a row, another one
// may run to its end beside it, and the snapshot the first one reads must stay. A statement that begins
// inside another's step (the schema read of ParseSchema, the statement behind a pragma table) is nested
// when the connection holds a transaction then: it reads and writes in that transaction and never ends or
// commits it. Begun while the connection holds none (the schema read after a ROLLBACK), it is an inner
// run that takes its own snapshot and ends it.
// Thread-safety: the connection's thread, as the statements themselves.
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/vdbe/connection_state.hpp"
#include "sql/core/vdbe/program_state.hpp"

namespace quorl::core::vdbe {

// A step of the run of `program` begins: the run's kind is settled at its first step, and it counts as
// stepping.
void begin_step(ConnectionState& connection, const Program& program, ProgramState& state);
// The step has returned; `goes_on`: it stopped at a row or at pending I/O, and the run is still open.
void end_step(ConnectionState& connection, ProgramState& state, bool goes_on) noexcept;
// The run is over (done, failed, reset or abandoned): it no longer counts.
void end_run(ConnectionState& connection, ProgramState& state) noexcept;
// Whether a ROLLBACK of a whole transaction ran on the connection since the (open) run began. A run begun
// inside that transaction may have read its changes, which are gone: it goes no further. A run begun
// outside it reads on in the snapshot it began in, which the ROLLBACK keeps, unless the transaction wrote:
// the pages it holds may be the ones the transaction changed, and it goes no further either.
bool rolled_back_since(const ConnectionState& connection, const ProgramState& state) noexcept;
// Whether another statement of the connection has an open run, besides the one of `state`.
bool other_statements_open(const ConnectionState& connection, const ProgramState& state) noexcept;
// Whether an open run of the connection other than the one of `state` reads tree `root` of database `db`
// (whose pager is `pager`): its program opens a cursor on that tree somewhere (its later loops and
// subqueries too), or it holds one open there. A change that frees the tree, moves its root or rewrites
// its rows would leave that run reading pages of no tree, or of another, or rows in another layout.
bool tree_read_by_other_statements(const ConnectionState& connection, const ProgramState& state, std::size_t db,
                                   std::uint64_t root, const Pager& pager) noexcept;

}  // namespace quorl::core::vdbe
