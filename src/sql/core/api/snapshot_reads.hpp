// Reads that must all see one commit: a read snapshot begun on a connection's main pager and held as the
// connection's open read transaction while they run, so that the statements they run take no newer one.
// A statement translated in it then meets the schema version its translation read, which no commit of
// another connection or process can change under it.
#pragma once

#include <functional>

#include "sql/core/error.hpp"
#include "sql/core/storage/wal/wal.hpp"

namespace quorl {

class Connection;

// Begins a read snapshot and runs `reads` inside it; the snapshot ends with them, on every path. Busy when
// every reader slot is taken (nothing run); else Ok, or the error of `reads`.
// requires: the connection holds no snapshot (none of an open transaction either).
EngineResult<core::LockOutcome> read_in_one_snapshot(Connection& connection,
                                                     const std::function<EngineStatus()>& reads);

}  // namespace quorl
