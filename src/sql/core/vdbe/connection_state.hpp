// ConnectionState: what the interpreter needs of the connection a program runs on, without knowing the
// engine API above it. The API's Connection derives from it: the plain fields are the connection's
// transaction and bookkeeping state, which the instructions and statement commit read and write
// directly; the virtual functions are the services that need the rest of the connection (attached
// databases, schemas behind their locks, preparing a statement, virtual tables).
//
// Every service has a default that reports it unavailable (or, for the attached-database list, that no
// database but main exists), so a connection can grow into the interface one service at a time.
// Thread-safety: a program runs on one thread at a time; the connection serialises its statements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/io/io.hpp"
#include "sql/core/schema/row_source.hpp"
#include "sql/core/schema/schema.hpp"
#include "sql/core/schema/virtual_table.hpp"
#include "sql/core/storage/wal/wal.hpp"
#include "sql/core/types/value.hpp"
#include "sql/core/types/value_limits.hpp"
#include "sql/core/vdbe/tree_changes.hpp"
#include "sql/core/vdbe/vtab_cursor.hpp"

namespace quorl::core {
class Pager;
}

namespace quorl::core::vdbe {

class Program;
class ProgramState;

// A statement's run open among a connection's (statement_runs.hpp): its program and its execution.
struct OpenRun {
  const Program* program = nullptr;
  const ProgramState* state = nullptr;
};

// What a connection holds on a database's write-ahead log. The numbers are the connection's one-byte
// transaction state.
enum class TransactionState : std::uint8_t { Write = 0, Read = 1, None = 2 };

// The state a transaction leaves on a database whose log is `wal` once it has been committed or rolled
// back there: Read where statements still read (`keep_reading`) and kept a snapshot, else None.
inline TransactionState state_after_end(const Wal& wal, bool keep_reading) {
  return keep_reading && wal.holds_read_tx() ? TransactionState::Read : TransactionState::None;
}

// Commits the write transaction `state` holds on `pager` (Pager::commit_tx) and sets `state` to what the
// commit leaves (state_after_end). A failure before the commit leaves the transaction open, `state` still
// Write, for a rollback; a failed checkpoint after it is returned with the commit standing.
EngineStatus commit_write_transaction(Pager& pager, bool keep_reading, TransactionState& state);

// One database of a connection's list as PRAGMA database_list shows it: its index, its name ("main",
// "temp" or the ATTACH alias) and the path of its file (empty for a database in memory).
struct DatabaseListEntry {
  std::size_t seq = 0;
  std::string name;
  std::string file;
};

class ConnectionState {
 public:
  virtual ~ConnectionState() = default;

  // --- state the instructions and statement commit read and write ---
  // True outside an explicit transaction (BEGIN or an outermost SAVEPOINT).
  bool auto_commit = true;
  // What the connection holds on the main database's log.
  TransactionState transaction_state = TransactionState::None;
  // Open multi-version transactions, begun by Transaction and committed by statement commit.
  std::vector<std::uint64_t> mv_transactions;
  // The rows changed by the last statement whose changes are counted, and by all of them.
  std::int64_t last_change_count = 0;
  std::int64_t total_change_count = 0;
  std::int64_t last_insert_rowid = 0;
  // The database was opened read-only: a write transaction is refused.
  bool read_only = false;
  // The longest text or blob an expression of this connection's statements builds (the result of || or
  // of a function); a longer one stops the statement with "string or blob too big". A caller may narrow
  // it below kMaxValueLength, never widen it past (the functions check that bound before they allocate).
  std::size_t value_length_limit = kMaxValueLength;
  // Statements whose run has begun and not ended (stepped to a row or to pending I/O, not yet reset), and
  // those of them inside a step now (see statement_runs.hpp). An auto-commit transaction lasts while any
  // of them runs: the last to end ends it.
  std::size_t statements_open = 0;
  std::size_t statements_stepping = 0;
  // The open runs themselves, for a schema change to ask which trees they read.
  std::vector<OpenRun> open_runs;
  // Of the open statements, those begun outside a transaction: a ROLLBACK keeps the snapshot they read in.
  std::size_t statements_open_outside = 0;
  // ROLLBACKs of a whole transaction so far, and of a part of one that took back a schema change: a
  // statement begun inside the transaction ends with it.
  std::uint64_t rollbacks = 0;
  // Rollbacks (whole or to a savepoint) that took back a schema change so far: the schema versions count
  // up again from an earlier one, and a statement prepared before may meet its version again over other
  // tables. Such a statement is refused as one of another schema (see note_schema_undone).
  std::uint64_t schema_undos = 0;
  // The writes of each b-tree of the connection's databases, counted by every statement that writes one
  // (a trigger's included): what rows kept on the side check their trees against.
  TreeChanges tree_changes;

  // The cache size setting (PRAGMA cache_size): pages when positive, KiB when negative.
  virtual std::int32_t cache_size() const noexcept { return cache_size_; }
  virtual void set_cache_size(std::int32_t setting) noexcept { cache_size_ = setting; }

  // Whether this process may use the connection: an error in a child made by fork that inherited it, where
  // every statement of the connection is refused at each step.
  virtual EngineStatus usable_in_this_process() const { return meridra::common::Unit{}; }

  // --- databases: index 0 main, 1 temp, 2 and on attached in attach order ---
  // The I/O back end of the main database (temporary tables live in its memory I/O).
  virtual std::shared_ptr<IoBackend> io_backend() = 0;
  // The schema of database `db`, taken under its read lock without waiting: a held write lock gives
  // SchemaLocked; an index without a database gives InternalError "no such database: index {}".
  virtual EngineResult<std::shared_ptr<const Schema>> schema(std::size_t db) = 0;
  // Runs `change` on database `db`'s schema under its write lock.
  virtual EngineStatus update_schema(std::size_t db, const std::function<void(Schema&)>& change) = 0;

  // The length of the database list (empty slots included); at least 1.
  virtual std::size_t database_count() const { return 1; }
  // The transaction state of entry `db` (db >= 1); none for an empty slot.
  virtual std::optional<TransactionState> database_transaction_state(std::size_t db) const { return std::nullopt; }
  // The pager of entry `db` (db >= 1).
  virtual EngineResult<std::shared_ptr<Pager>> database_pager(std::size_t db);
  // Which opening of a database entry `db` (db >= 1) is: a number the connection gives each database it
  // adds to its list (ATTACH, the temporary database) and never gives again, so that a program tells the
  // file it was translated for from another one put in its place; 0 for an empty slot.
  virtual std::uint64_t database_identity(std::size_t db) const { return 0; }
  // Begins a read (or write) transaction on entry `db` unless it holds one; database 0 does nothing.
  virtual EngineResult<LockOutcome> begin_database_transaction(std::size_t db, bool write);
  // Commits entry `db`'s transaction through its own pager and resets its state. `keep_reading`: other
  // statements still read there, and keep a snapshot, of this commit (see Pager::commit_tx).
  virtual EngineStatus commit_database_transaction(std::size_t db, bool keep_reading);
  // Discards entry `db`'s transaction and resets its state; with `keep_reading` the snapshot the
  // transaction began in stays for the statements that still read in it.
  virtual void rollback_database_transaction(std::size_t db, bool keep_reading) {}
  // Makes the temporary database (index 1) exist.
  virtual EngineStatus ensure_temp_database();
  // The index of the database a name denotes (quotes and ASCII case ignored: "main", "temp", an alias),
  // none for an unknown name. Consulted only while the list holds more than the main database.
  virtual std::optional<std::size_t> find_database(std::string_view name) const { return std::nullopt; }
  // The databases the list holds, by index: main, temp once it has been opened, the attached ones.
  virtual std::vector<DatabaseListEntry> database_list() const { return {DatabaseListEntry{0, "main", {}}}; }

  // --- statements, attachments, schema reloads ---
  // Prepares `sql` on this connection and hands it back as rows to step (ParseSchema's queries).
  virtual EngineResult<std::unique_ptr<RowSource>> prepare_rows(std::string_view sql);
  // The registry that instantiates virtual tables while a schema loads; none when there is none.
  virtual VirtualTableRegistry* virtual_table_registry() { return nullptr; }
  // Rebuilds attached database `db`'s schema from its own schema table.
  virtual EngineStatus reload_database_schema(std::size_t db, std::optional<std::uint64_t> mv_tx_id);
  virtual EngineStatus attach_database(std::string_view path, std::string_view alias);
  virtual EngineStatus detach_database(std::string_view alias);

  // --- virtual tables ---
  virtual EngineResult<std::unique_ptr<VirtualTableCursor>> open_virtual_table(const VirtualTable& table);
  // The module's update; the new row id when the module answered one.
  virtual EngineResult<std::optional<std::int64_t>> update_virtual_table(const VirtualTable& table,
                                                                        std::span<const Value> args);
  // Instantiates a module (CREATE VIRTUAL TABLE) and keeps the table under its name, replacing an older one.
  virtual EngineStatus create_virtual_table(std::string_view table_name, std::string_view module_name,
                                            std::span<const Value> args);
  // Removes the table of that name from the connection and destroys it through its module;
  // InternalError "Could not find Virtual Table to Destroy" when the connection holds none.
  virtual EngineStatus destroy_virtual_table(std::string_view table_name);

 private:
  std::int32_t cache_size_ = 0;
};

}  // namespace quorl::core::vdbe
