// How a connection's schema follows the commits of the other connections of its database.
#include <mutex>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/snapshot_reads.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/schema_reload.hpp"

namespace quorl {

using meridra::common::Unit;

EngineStatus Connection::follow_committed_schema() {
  // Inside a transaction the snapshot is fixed (the schema is read again inside one, below); a read-only
  // database never changes; the multi-version store keeps one schema for all connections.
  if (transaction_state != core::vdbe::TransactionState::None || read_only || database_->mv_store()) {
    return Unit{};
  }
  core::Pager& pager = *pager_;
  // The pager's transaction may be open for another view of the same database (an attached entry's).
  if (pager.wal().holds_write_tx()) return Unit{};
  auto header_cookie = [&] {
    std::lock_guard<std::mutex> guard(pager.header().lock);
    return pager.header().schema_cookie;
  };
  if (!auto_commit) {
    // A transaction begun (BEGIN DEFERRED, SAVEPOINT) takes its snapshot with its first statement, which is
    // translated by the schema of that snapshot: taken here and held as the transaction's, so that no
    // commit of another connection or process comes between the schema read and the statement's reads.
    MERIDRA_TRY(core::LockOutcome read, pager.begin_read_tx());
    // Every reader slot is taken: the statement's own Transaction instruction decides.
    if (read == core::LockOutcome::Busy) return Unit{};
    transaction_state = core::vdbe::TransactionState::Read;
    if (pager.header_loads() != schema_header_loads_ && header_cookie() != schema_cookie_) {
      MERIDRA_CHECK(core::vdbe::reload_main_schema(*this));
    }
    schema_header_loads_ = pager.header_loads();
    schema_cookie_ = header_cookie();
    return Unit{};
  }
  if (!pager.knows_last_commit()) {
    MERIDRA_TRY(core::LockOutcome read, pager.begin_read_tx());
    // Every reader slot is taken: the statement's own transaction decides, and a schema version that
    // differs from its translation's stops it.
    if (read == core::LockOutcome::Busy) return Unit{};
    pager.wal().end_read_tx();
  }
  // No header was taken from another connection's commit since the schema was matched to it: a schema
  // change of this connection's own went into both.
  if (pager.header_loads() == schema_header_loads_ || header_cookie() == schema_cookie_) {
    schema_header_loads_ = pager.header_loads();
    schema_cookie_ = header_cookie();
    return Unit{};
  }
  // The schema is read again in one snapshot, and described as of that snapshot's version: one of its own
  // would be newer after a schema change committed meanwhile, and its statement would fail with "database
  // schema has changed".
  std::uint32_t cookie = 0;
  std::uint64_t loads = 0;
  MERIDRA_TRY(core::LockOutcome read, read_in_one_snapshot(*this, [&] {
                cookie = header_cookie();
                loads = pager.header_loads();
                return core::vdbe::reload_main_schema(*this);
              }));
  // A failed read leaves the old schema marked as old: the next statement tries again.
  if (read == core::LockOutcome::Busy) return Unit{};
  schema_header_loads_ = loads;
  schema_cookie_ = cookie;
  return Unit{};
}

EngineStatus Connection::follow_attached_schemas() {
  for (std::size_t db = 2; db < attached_.size(); ++db) {
    AttachedDatabase* entry = slot(db);
    if (!entry || entry->same_as_main || entry->transaction_state != core::vdbe::TransactionState::None) continue;
    core::Pager& pager = *entry->pager;
    MERIDRA_TRY(core::LockOutcome read, pager.begin_read_tx());
    // Every reader slot is taken: the statement's own read of the database decides.
    if (read == core::LockOutcome::Busy) continue;
    struct End {
      AttachedDatabase& entry;
      ~End() {
        entry.transaction_state = core::vdbe::TransactionState::None;
        entry.pager->wal().end_read_tx();
      }
    } end{*entry};
    if (entry->schema_cookie == core::vdbe::header_schema_cookie(pager)) continue;
    // Read in the snapshot just taken, held as the entry's transaction, so that the version and the rows
    // are of one commit.
    entry->transaction_state = core::vdbe::TransactionState::Read;
    MERIDRA_CHECK(reload_database_schema(db, std::nullopt));
  }
  return Unit{};
}

}  // namespace quorl
