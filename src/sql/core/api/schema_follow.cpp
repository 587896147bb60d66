// How a connection's schema follows the commits of the other connections of its database.
#include "sql/core/api/connection.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/schema_reload.hpp"

namespace quorl {

using meridra::common::Unit;

EngineStatus Connection::follow_committed_schema() {
  // Inside a transaction the snapshot is fixed; a read-only database never changes; the multi-version
  // store keeps one schema for all connections.
  if (following_schema_ || transaction_state != core::vdbe::TransactionState::None || read_only ||
      database_->mv_store()) {
    return Unit{};
  }
  core::Pager& pager = *pager_;
  // The pager's transaction may be open for another view of the same database (an attached entry's).
  if (pager.wal().holds_write_tx()) return Unit{};
  auto header_cookie = [&] {
    std::lock_guard<std::mutex> guard(pager.header().lock);
    return pager.header().schema_cookie;
  };
  if (!pager.knows_last_commit()) {
    MERIDRA_TRY(core::LockOutcome read, pager.begin_read_tx());
    // Every reader slot is taken: the statement's own transaction decides, and a schema version that
    // differs from its translation's stops it.
    if (read == core::LockOutcome::Busy) return Unit{};
    pager.wal().end_read_tx();
  }
  const std::uint32_t cookie = header_cookie();
  const std::uint64_t loads = pager.header_loads();
  // No header was taken from another connection's commit since the schema was matched to it: a schema
  // change of this connection's own went into both.
  if (loads == schema_header_loads_ || cookie == schema_cookie_) {
    schema_header_loads_ = loads;
    schema_cookie_ = cookie;
    return Unit{};
  }
  following_schema_ = true;
  EngineStatus reloaded = core::vdbe::reload_main_schema(*this);
  following_schema_ = false;
  // A failed read leaves the old schema marked as old: the next statement tries again.
  MERIDRA_CHECK(reloaded);
  schema_header_loads_ = loads;
  schema_cookie_ = cookie;
  return Unit{};
}

}  // namespace quorl
