#include "sql/core/api/connection.hpp"

#include "common/trace.hpp"
#include "sql/core/api/statement.hpp"

namespace quorl {

using meridra::common::Err;
using meridra::common::Unit;

EngineResult<std::shared_ptr<Connection>> Database::connect(std::span<const core::BuiltinExtension> extensions) {
  return Connection::create(shared_from_this(), extensions);
}

EngineResult<std::shared_ptr<Connection>> Connection::create(std::shared_ptr<Database> database,
                                                             std::span<const core::BuiltinExtension> extensions) {
  auto connection = std::shared_ptr<Connection>(new Connection());
  connection->pager_ = database->storage()->connect(core::StorageDatabase::kDefaultCacheCapacity);
  // A snapshot is never changed in place: the connection starts from the database's and edits copies.
  connection->schema_ = database->mv_store() ? database->schema_handle()
                                             : std::make_shared<SharedSchema>(database->schema().read());
  connection->schema_cookie_ = database->schema_cookie();
  connection->syms_ = std::make_unique<core::ExtensionRegistry>();
  {
    core::DatabaseHeader& header = *database->storage()->header();
    std::lock_guard guard(header.lock);
    // The header's suggestion; a stored 0 suggests nothing, and the default applies.
    connection->cache_size_ = header.default_page_cache_size != 0 ? header.default_page_cache_size : -2000;
  }
  connection->read_only = (database->open_flags() & 2) != 0;
  connection->database_ = std::move(database);
  if (auto failure = core::register_builtin_extensions(*connection->syms_, extensions)) {
    return Err{EngineError(EngineError::Kind::ExtensionError, std::move(*failure))};
  }
  connection->extensions_.assign(extensions.begin(), extensions.end());
  return connection;
}

Connection::~Connection() { close(); }

void Connection::close() noexcept {
  if (closed_) return;
  closed_ = true;
  try {
    attached_.clear();
    // A child made by fork lets go of its parent's connection without a checkpoint: the file is the
    // parent's to copy and empty.
    if (pager_ && !database_->storage()->inherited()) {
      // A transaction still open is rolled back: its frames (spilled out of the cache before a commit)
      // and its write lock would keep the last close from emptying the log.
      if (pager_->wal().holds_write_tx()) pager_->rollback_tx(false);
      EngineStatus st = pager_->checkpoint_shutdown();
      if (!st.ok()) {
        QUORL_TRACE_EVENT(warn, "quorl_core",
                          "Connection::drop best-effort checkpoint failed: " + st.error().to_string());
      }
    }
  } catch (...) {
    // Dropping never fails.
  }
}

EngineStatus Connection::usable_in_this_process() const {
  if (database_->storage()->inherited()) return Err{core::WalIndex::inherited_error()};
  return Unit{};
}

std::shared_ptr<core::IoBackend> Connection::io_backend() { return database_->io(); }

EngineResult<std::unique_ptr<core::RowSource>> Connection::prepare_rows(std::string_view sql) {
  MERIDRA_TRY(std::unique_ptr<Statement> statement, prepare(sql));
  return std::unique_ptr<core::RowSource>(std::move(statement));
}

EngineResult<std::unique_ptr<core::ModuleStatement>> Connection::prepare_statement(std::string_view sql) {
  MERIDRA_TRY(std::unique_ptr<Statement> statement, prepare(sql));
  return std::unique_ptr<core::ModuleStatement>(std::move(statement));
}

EngineResult<std::unique_ptr<core::ModuleStatement>> Connection::query_statement(std::string_view sql) {
  MERIDRA_TRY(std::unique_ptr<Statement> statement, query(sql));
  return std::unique_ptr<core::ModuleStatement>(std::move(statement));
}

}  // namespace quorl
