/*
 * Ends a write transaction while keeping the caller's recorded state in step with the write-ahead
 * log, and supplies the fallback bodies of the connection's services. The fallbacks build their
 * errors through two local helpers or in place, so a service that a derived connection leaves out
 * fails with a message instead of handing back an empty result.
 */
#include "sql/core/vdbe/connection_state.hpp"

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;

namespace {
EngineError no_such_database(std::size_t db) {
  return EngineError::internal("no such database: index " + std::to_string(db));
}
EngineError unavailable(const char* what) {
  return EngineError::internal(std::string(what) + " is not available on this connection");
}
}  // namespace

// The status alone does not tell whether a rollback is due; `state` does. With `keep_reading`
// false, a checkpoint that fails after the commit returns its error with `state` at None, while an
// earlier failure leaves it at Write.
EngineStatus commit_write_transaction(Pager& pager, bool keep_reading, TransactionState& state) {
  auto committed = pager.commit_tx(keep_reading);
  // A failed checkpoint after the commit leaves it committed, and the write lock given back.
  if (committed.ok() || !pager.wal().holds_write_tx()) state = state_after_end(pager.wal(), keep_reading);
  if (!committed.ok()) return Err{std::move(committed).error()};
  return meridra::common::Unit{};
}

EngineResult<std::shared_ptr<Pager>> ConnectionState::database_pager(std::size_t db) {
  return Err{no_such_database(db)};
}

EngineResult<LockOutcome> ConnectionState::begin_database_transaction(std::size_t db, bool) {
  // Index 0 succeeds because the main database's state is kept in `transaction_state`, not here;
  // the commit below makes no such exception.
  if (db == 0) return LockOutcome::Ok;
  return Err{no_such_database(db)};
}

EngineStatus ConnectionState::commit_database_transaction(std::size_t db, bool) { return Err{no_such_database(db)}; }

// resolve_ddl_database_id passes this error on, so no program is built against index 1 without its
// database.
EngineStatus ConnectionState::ensure_temp_database() { return Err{unavailable("the temporary database")}; }

EngineResult<std::unique_ptr<RowSource>> ConnectionState::prepare_rows(std::string_view) {
  return Err{unavailable("preparing statements")};
}

EngineStatus ConnectionState::reload_database_schema(std::size_t db, std::optional<std::uint64_t>) {
  return Err{no_such_database(db)};
}

EngineStatus ConnectionState::attach_database(std::string_view, std::string_view) {
  return Err{unavailable("ATTACH")};
}

EngineStatus ConnectionState::detach_database(std::string_view) { return Err{unavailable("DETACH")}; }

EngineResult<std::unique_ptr<VirtualTableCursor>> ConnectionState::open_virtual_table(const VirtualTable&) {
  return Err{unavailable("virtual tables")};
}

EngineResult<std::optional<std::int64_t>> ConnectionState::update_virtual_table(const VirtualTable&,
                                                                               std::span<const Value>) {
  return Err{unavailable("virtual tables")};
}

EngineStatus ConnectionState::create_virtual_table(std::string_view, std::string_view, std::span<const Value>) {
  return Err{unavailable("virtual tables")};
}

// Worded as a failed lookup, since a connection without this service holds no virtual table under
// any name.
EngineStatus ConnectionState::destroy_virtual_table(std::string_view) {
  return Err{EngineError::internal("Could not find Virtual Table to Destroy")};
}

}  // namespace quorl::core::vdbe
