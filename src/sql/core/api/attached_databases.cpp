// The connection's database list: main (0), temp (1), attached databases (2 and up).
#include "common/numbers.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/io/memory.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/schema_loader.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/core/vdbe/schema_reload.hpp"

namespace quorl {

using core::vdbe::TransactionState;
using meridra::common::Err;
using meridra::common::Unit;

namespace {

constexpr std::size_t kTempIndex = 1;
constexpr std::size_t kFirstAttachedIndex = 2;
constexpr std::size_t kMaxAttached = 10;

EngineError no_such_database_index(std::size_t index) {
  return EngineError::internal("no such database: index " +
                               meridra::common::format_int(static_cast<std::int64_t>(index)));
}

bool is_main(std::string_view name) { return core::equals_ignore_ascii_case(name, "main"); }
bool is_temp(std::string_view name) { return core::equals_ignore_ascii_case(name, "temp"); }

}  // namespace

std::string normalize_database_name(std::string_view name) { return core::normalize_ident(name); }

const AttachedDatabase* Connection::slot(std::size_t index) const {
  if (index >= attached_.size() || !attached_[index]) return nullptr;
  return &*attached_[index];
}

AttachedDatabase* Connection::slot(std::size_t index) {
  if (index >= attached_.size() || !attached_[index]) return nullptr;
  return &*attached_[index];
}

std::optional<std::size_t> Connection::database_index(std::string_view name) const {
  const std::string normalized = normalize_database_name(name);
  if (is_main(normalized)) return 0;
  if (is_temp(normalized) || core::equals_ignore_ascii_case(normalized, "sqlite_temp")) return kTempIndex;
  for (std::size_t i = kFirstAttachedIndex; i < attached_.size(); ++i) {
    const AttachedDatabase* entry = slot(i);
    if (entry && entry->attached && core::equals_ignore_ascii_case(entry->alias, normalized)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> Connection::find_database(std::string_view name) const { return database_index(name); }

std::optional<std::string> Connection::database_name(std::size_t index) const {
  if (index == 0) return std::string("main");
  if (index == kTempIndex) return std::string("temp");
  if (const AttachedDatabase* entry = slot(index)) return entry->alias;
  return std::nullopt;
}

std::vector<core::vdbe::DatabaseListEntry> Connection::database_list() const {
  std::vector<core::vdbe::DatabaseListEntry> out{{0, "main", database_->file_path()}};
  for (std::size_t i = kTempIndex; i < attached_.size(); ++i) {
    if (const AttachedDatabase* entry = slot(i)) out.push_back({i, entry->alias, entry->database->file_path()});
  }
  return out;
}

std::vector<std::shared_ptr<SharedSchema>> Connection::database_schemas() const {
  std::vector<std::shared_ptr<SharedSchema>> out{schema_};
  for (std::size_t i = 1; i < attached_.size(); ++i) {
    if (const AttachedDatabase* entry = slot(i)) out.push_back(entry->schema);
  }
  return out;
}

std::size_t Connection::database_count() const { return std::max<std::size_t>(attached_.size(), 1); }

std::uint64_t Connection::database_identity(std::size_t db) const {
  const AttachedDatabase* entry = slot(db);
  return entry ? entry->identity : 0;
}

std::optional<TransactionState> Connection::database_transaction_state(std::size_t db) const {
  const AttachedDatabase* entry = slot(db);
  if (!entry) return std::nullopt;
  return entry->transaction_state;
}

EngineResult<std::shared_ptr<core::Pager>> Connection::database_pager(std::size_t db) {
  if (db == 0) return pager_;
  const AttachedDatabase* entry = slot(db);
  if (!entry) return Err{no_such_database_index(db)};
  return entry->pager;
}

EngineResult<std::shared_ptr<const core::Schema>> Connection::schema(std::size_t db) {
  if (db == 0) return schema_->try_read();
  const AttachedDatabase* entry = slot(db);
  if (!entry) return Err{no_such_database_index(db)};
  return entry->schema->try_read();
}

EngineStatus Connection::update_schema(std::size_t db, const std::function<void(core::Schema&)>& change) {
  SharedSchema* target = db == 0 ? schema_.get() : nullptr;
  if (db != 0) {
    AttachedDatabase* entry = slot(db);
    if (!entry) return Err{no_such_database_index(db)};
    target = entry->schema.get();
  }
  return target->update([&](core::Schema& s) -> EngineStatus {
    change(s);
    return Unit{};
  });
}

EngineStatus Connection::set_database_transaction_state(std::size_t index, TransactionState state) {
  AttachedDatabase* entry = slot(index);
  if (!entry) return Err{no_such_database_index(index)};
  entry->transaction_state = state;
  return Unit{};
}

EngineResult<core::LockOutcome> Connection::begin_database_transaction(std::size_t db, bool write) {
  if (db == 0) return core::LockOutcome::Ok;
  AttachedDatabase* entry = slot(db);
  if (!entry) return Err{no_such_database_index(db)};
  if (entry->same_as_main) return begin_main_transaction(write);
  const bool began = entry->transaction_state == TransactionState::None;
  if (began) {
    MERIDRA_TRY(core::LockOutcome r, entry->pager->begin_read_tx());
    if (r == core::LockOutcome::Busy) return r;
    // The statement was translated against the schema the entry holds: a snapshot of another schema
    // version (a change committed since by another connection or process) has other tables at other
    // root pages, and the statement must be prepared again. The temporary database has no other writer.
    if (entry->attached && entry->schema_cookie &&
        *entry->schema_cookie != core::vdbe::header_schema_cookie(*entry->pager)) {
      entry->pager->wal().end_read_tx();
      return Err{EngineError(EngineError::Kind::SchemaChanged)};
    }
    entry->transaction_state = TransactionState::Read;
  }
  if (write && entry->transaction_state != TransactionState::Write) {
    MERIDRA_TRY(core::LockOutcome r, entry->pager->begin_write_tx());
    if (r == core::LockOutcome::Busy) {
      // The read begun here ends here, as main's does: kept inside a transaction, its snapshot would be
      // older than the commit that freed the write lock, and refuse every later write of the transaction.
      if (began) {
        entry->pager->wal().end_read_tx();
        entry->transaction_state = TransactionState::None;
      }
      return r;
    }
    entry->transaction_state = TransactionState::Write;
    // The savepoints open on main (a SAVEPOINT, the statement savepoint of the statement now writing)
    // are opened here too, at the start of this database's writing: rolling back to one of them takes
    // this database back to where it was when the savepoint was opened, before it wrote anything.
    for (const core::PagerSavepoint& sp : pager_->savepoints()) {
      MERIDRA_CHECK(entry->pager->begin_savepoint(sp.name, false));
    }
  }
  return core::LockOutcome::Ok;
}

EngineResult<core::LockOutcome> Connection::begin_main_transaction(bool write) {
  const bool began = transaction_state == TransactionState::None;
  if (began) {
    MERIDRA_TRY(core::LockOutcome r, pager_->begin_read_tx());
    if (r == core::LockOutcome::Busy) return r;
    transaction_state = TransactionState::Read;
  }
  if (write && transaction_state != TransactionState::Write) {
    MERIDRA_TRY(core::LockOutcome r, pager_->begin_write_tx());
    if (r == core::LockOutcome::Busy) {
      // The read begun here ends here, so a retry starts from the same state.
      if (began) {
        pager_->wal().end_read_tx();
        transaction_state = TransactionState::None;
      }
      return r;
    }
    transaction_state = TransactionState::Write;
  }
  return core::LockOutcome::Ok;
}

EngineStatus Connection::commit_database_transaction(std::size_t db, bool keep_reading) {
  AttachedDatabase* entry = slot(db);
  if (db == 0 || !entry) return Unit{};
  if (entry->transaction_state == TransactionState::Write) {
    return core::vdbe::commit_write_transaction(*entry->pager, keep_reading, entry->transaction_state);
  }
  if (entry->transaction_state == TransactionState::Read && !keep_reading) {
    entry->pager->wal().end_read_tx();
    entry->transaction_state = TransactionState::None;
  }
  return Unit{};
}

void Connection::rollback_database_transaction(std::size_t db, bool keep_reading) {
  AttachedDatabase* entry = slot(db);
  if (db == 0 || !entry || entry->same_as_main) return;
  if (entry->transaction_state == TransactionState::Write) entry->pager->rollback_tx(keep_reading);
  if (!keep_reading) entry->pager->wal().end_read_tx();
  entry->transaction_state = core::vdbe::state_after_end(entry->pager->wal(), keep_reading);
}

EngineResult<AttachedDatabase> Connection::open_entry(std::string_view path, std::string alias, bool attached,
                                                      std::size_t index) {
  AttachedDatabase entry;
  if (attached) {
    // A file is opened through the main database's back end; a main database in memory has no files, so
    // a file path then goes to the file back end rather than silently naming a new, empty database.
    std::shared_ptr<core::IoBackend> io = database_->io();
    if (!is_memory_path(path) && dynamic_cast<core::MemoryIo*>(io.get())) io = std::make_shared<core::FileIo>();
    MERIDRA_TRY(auto db, Database::open_by_path(std::move(io), std::string(path)));
    entry.database = std::move(db);
  } else {
    MERIDRA_TRY(auto db, Database::open_memory());
    entry.database = std::move(db);
  }
  entry.alias = std::move(alias);
  entry.attached = attached;
  entry.identity = ++last_identity_;
  if (entry.database->storage() == database_->storage()) {
    entry.same_as_main = true;
    entry.pager = pager_;
    entry.schema = schema_;
    return entry;
  }
  MERIDRA_TRY(auto connection, entry.database->connect(extensions_));
  entry.connection = std::move(connection);
  entry.pager = entry.connection->pager();
  core::Schema copy = *entry.database->schema().read();
  copy.assign_database_index(static_cast<std::uint32_t>(index));
  entry.schema = std::make_shared<SharedSchema>(std::move(copy));
  return entry;
}

EngineResult<std::size_t> Connection::ensure_temp_index() {
  if (slot(kTempIndex)) return kTempIndex;
  MERIDRA_TRY(AttachedDatabase entry, open_entry(":memory:", "temp", false, kTempIndex));
  if (attached_.size() < 2) attached_.resize(2);
  attached_[kTempIndex] = std::move(entry);
  return kTempIndex;
}

EngineStatus Connection::ensure_temp_database() {
  MERIDRA_CHECK(ensure_temp_index());
  return Unit{};
}

EngineStatus Connection::attach_database(std::string_view path, std::string_view alias) {
  std::string name = normalize_database_name(alias);
  if (is_main(name) || is_temp(name) || database_index(name)) {
    return Err{EngineError::invalid_argument("database " + name + " is already in use")};
  }
  if (!auto_commit) return Err{EngineError(EngineError::Kind::TxError, "cannot ATTACH database within transaction")};
  std::size_t occupied = 0;
  for (std::size_t i = kFirstAttachedIndex; i < attached_.size(); ++i) occupied += slot(i) != nullptr;
  if (occupied >= kMaxAttached) {
    return Err{EngineError::invalid_argument("too many attached databases - max " +
                                             meridra::common::format_int(static_cast<std::int64_t>(kMaxAttached)))};
  }
  std::size_t index = kFirstAttachedIndex;
  while (index < attached_.size() && slot(index)) ++index;
  MERIDRA_TRY(AttachedDatabase entry, open_entry(path, std::move(name), true, index));
  const std::vector<std::string>& left_out = entry.database->open_warnings();
  warnings_.insert(warnings_.end(), left_out.begin(), left_out.end());
  if (attached_.size() <= index) attached_.resize(index + 1);
  attached_[index] = std::move(entry);
  return Unit{};
}

EngineStatus Connection::detach_database(std::string_view alias) {
  const std::string name = normalize_database_name(alias);
  const std::optional<std::size_t> index = database_index(name);
  // Main and the temporary database are the connection's own, under every name they answer to
  // (sqlite_temp is temp): only what ATTACH added goes.
  if (index && *index < kFirstAttachedIndex) {
    return Err{EngineError::invalid_argument("cannot detach database " + name)};
  }
  if (!index) return Err{EngineError::invalid_argument("no such database: " + name)};
  if (!auto_commit) return Err{EngineError(EngineError::Kind::TxError, "cannot DETACH database within transaction")};
  AttachedDatabase* entry = slot(*index);
  if (!entry) return Unit{};
  // A database in the middle of a transaction stays attached: taking it away would drop its open
  // transaction's changes and leave the commit walking a list that no longer holds it.
  if (entry->transaction_state != TransactionState::None) {
    return Err{EngineError(EngineError::Kind::TxError, "database " + name + " is locked")};
  }
  attached_[*index].reset();
  return Unit{};
}

EngineStatus Connection::reload_database_schema(std::size_t db, std::optional<std::uint64_t>) {
  AttachedDatabase* entry = slot(db);
  if (!entry) return Err{no_such_database_index(db)};
  if (entry->same_as_main) return core::vdbe::reload_main_schema(*this);
  // The rows are read inside this connection's transaction on the database: its own connection must
  // neither begin a read transaction (which would drop the pages written but not yet committed) nor
  // commit at the end of the read.
  Connection& reader = *entry->connection;
  const TransactionState reader_state = reader.transaction_state;
  const bool reader_auto_commit = reader.auto_commit;
  if (entry->transaction_state != TransactionState::None) {
    reader.transaction_state = entry->transaction_state;
    reader.auto_commit = false;
  }
  struct Restore {
    Connection& reader;
    TransactionState state;
    bool auto_commit;
    ~Restore() {
      reader.transaction_state = state;
      reader.auto_commit = auto_commit;
    }
  } restore{reader, reader_state, reader_auto_commit};
  MERIDRA_TRY(std::unique_ptr<Statement> statement, reader.prepare("SELECT * FROM sqlite_schema"));
  core::Schema fresh;
  MERIDRA_CHECK(core::load_schema_rows(statement.get(), fresh, &reader.syms()));
  statement.reset();
  fresh.assign_database_index(static_cast<std::uint32_t>(db));
  entry->schema->replace(std::move(fresh));
  // Read in a transaction of the entry, the version is the one of the rows; read in a snapshot the
  // statement took itself, it may be newer than the rows: unknown then, and the next statement reads again.
  if (entry->transaction_state != TransactionState::None) {
    entry->schema_cookie = core::vdbe::header_schema_cookie(*entry->pager);
  } else {
    entry->schema_cookie.reset();
  }
  return Unit{};
}

EngineResult<std::shared_ptr<const core::Schema>> Connection::translation_schema() const {
  bool any = false;
  for (std::size_t i = 1; i < attached_.size(); ++i) any = any || slot(i) != nullptr;
  MERIDRA_TRY(std::shared_ptr<const core::Schema> main, schema_->try_read());
  if (!any) return main;
  auto combined = std::make_shared<core::Schema>(*main);
  combined->merge_from(*main, "main", 0, false);
  for (std::size_t i = kFirstAttachedIndex; i < attached_.size(); ++i) {
    if (const AttachedDatabase* entry = slot(i)) {
      combined->merge_from(*entry->schema->read(), entry->alias, static_cast<std::uint32_t>(i), false);
    }
  }
  if (const AttachedDatabase* temp = slot(kTempIndex)) combined->merge_from(*temp->schema->read(), "temp", 1, true);
  return std::shared_ptr<const core::Schema>(std::move(combined));
}

}  // namespace quorl
