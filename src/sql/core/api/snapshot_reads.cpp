#include "sql/core/api/snapshot_reads.hpp"

#include "sql/core/api/connection.hpp"
#include "sql/core/storage/pager/pager.hpp"

namespace quorl {

EngineResult<core::LockOutcome> read_in_one_snapshot(Connection& connection,
                                                     const std::function<EngineStatus()>& reads) {
  core::Pager& pager = *connection.pager();
  MERIDRA_TRY(core::LockOutcome read, pager.begin_read_tx());
  if (read == core::LockOutcome::Busy) return read;
  // Held as an open transaction: a statement's Transaction instruction then begins no snapshot of its own,
  // and its end commits nothing.
  // A BEGIN whose first statement has not run yet holds no snapshot of its own: it stays begun.
  struct Held {
    Connection& connection;
    core::Pager& pager;
    bool auto_commit;
    ~Held() {
      connection.transaction_state = core::vdbe::TransactionState::None;
      connection.auto_commit = auto_commit;
      pager.wal().end_read_tx();
    }
  } held{connection, pager, connection.auto_commit};
  connection.auto_commit = false;
  connection.transaction_state = core::vdbe::TransactionState::Read;
  MERIDRA_CHECK(reads());
  return core::LockOutcome::Ok;
}

}  // namespace quorl
