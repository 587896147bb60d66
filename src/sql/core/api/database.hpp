// Database: the engine's shared state for one opened database file or image: its storage (file, header,
// log), its schema, and the optional multi-version store. Connections are made from it and share it; it
// lives as long as its opener or any connection holds it. Opening reads the stored schema and the
// statistics once. Every Database of one file in a process (opened twice, or attached under another
// name) stands on the same storage: one log, one set of locks; other processes that open the file are
// met through the log's index.
// Thread-safety: a Database may be shared by any number of threads, each making and using connections
// of its own (a connection is used by one thread at a time); what its connections share (schema, header,
// log, buffer pool, files) carries its own locks, and the rest is fixed after open.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sql/core/api/program_cache.hpp"
#include "sql/core/api/shared_schema.hpp"
#include "sql/core/error.hpp"
#include "sql/core/ext/registration.hpp"
#include "sql/core/io/io.hpp"
#include "sql/core/mvcc/mvcc_store.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl {

class Connection;

class Database : public std::enable_shared_from_this<Database> {
 public:
  // A complete database image held in memory, copied. NotADB for fewer than 100 bytes or another magic;
  // Corrupt "invalid page size {} in database header".
  static EngineResult<std::shared_ptr<Database>> open_from_memory(std::span<const std::uint8_t> image,
                                                                  bool enable_mvcc = false);
  // A database over a constant image, read in place: pages are copied only when written. With `schema`
  // (the schema and statistics of an earlier open of the same bytes) nothing is parsed either, so the
  // open costs next to nothing; with `programs` as well, the database is read-only and its connections
  // share the SELECT programs compiled against that schema. requires: `image` outlives the database and
  // never changes.
  static EngineResult<std::shared_ptr<Database>> open_over_image(std::span<const std::uint8_t> image,
                                                                 std::shared_ptr<const core::Schema> schema = nullptr,
                                                                 std::shared_ptr<ProgramCache> programs = nullptr);
  // A new, empty database in memory.
  static EngineResult<std::shared_ptr<Database>> open_memory();
  // A database file opened through `io` (created, with the new-database header page, when empty).
  static EngineResult<std::shared_ptr<Database>> open_file(std::shared_ptr<core::IoBackend> io, const std::string& path,
                                                           int open_flags = 1, bool enable_mvcc = false);
  // An empty path or ":memory:" (any ASCII case) opens a new in-memory database; any other path a file
  // through `io`.
  static EngineResult<std::shared_ptr<Database>> open_by_path(std::shared_ptr<core::IoBackend> io,
                                                              const std::string& path);

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // A new connection with its own pager and page cache and `extensions` registered on it in order
  // (ExtensionError with the message of the first that fails); the temporary and attached databases it
  // opens register the same. The engine names no extension itself: its callers pass the system's list.
  EngineResult<std::shared_ptr<Connection>> connect(std::span<const core::BuiltinExtension> extensions = {});

  // The schema read at open (its connections each keep their own, of the snapshot they read) and the
  // schema version it was read at.
  SharedSchema& schema() const noexcept { return *schema_; }
  std::uint32_t schema_cookie() const noexcept { return schema_cookie_; }
  const std::shared_ptr<SharedSchema>& schema_handle() const noexcept { return schema_; }
  const std::shared_ptr<core::StorageDatabase>& storage() const noexcept { return storage_; }
  const std::shared_ptr<core::IoBackend>& io() const noexcept { return storage_->io(); }
  const std::shared_ptr<core::MvccStore>& mv_store() const noexcept { return mv_store_; }
  std::uint32_t page_size() const noexcept { return page_size_; }
  int open_flags() const noexcept { return open_flags_; }
  // The absolute path of the database file; empty for a database in memory or over an image.
  const std::string& file_path() const noexcept { return file_path_; }
  // What the schema read at open left out, one message each (a virtual table whose module no extension
  // registered: "Virtual table module not found: {}"); the library prints nothing, its caller may show them.
  const std::vector<std::string>& open_warnings() const noexcept { return open_warnings_; }
  // The programs its connections share; null unless opened over an image with a shared schema and cache.
  const std::shared_ptr<ProgramCache>& program_cache() const noexcept { return program_cache_; }

 private:
  Database() = default;
  // The common tail of every open: assembles the database and loads its schema and statistics, or takes
  // the given ones.
  static EngineResult<std::shared_ptr<Database>> open(std::shared_ptr<core::StorageDatabase> storage, int open_flags,
                                                      bool enable_mvcc,
                                                      std::shared_ptr<const core::Schema> schema = nullptr);

  std::shared_ptr<core::StorageDatabase> storage_;
  std::shared_ptr<SharedSchema> schema_;
  std::shared_ptr<core::MvccStore> mv_store_;
  std::shared_ptr<ProgramCache> program_cache_;
  std::uint32_t page_size_ = 0;
  std::uint32_t schema_cookie_ = 0;
  int open_flags_ = 1;
  std::string file_path_;
  std::vector<std::string> open_warnings_;
};

// Whether a path names a new in-memory database: empty, or ":memory:" in any ASCII case.
bool is_memory_path(std::string_view path) noexcept;

}  // namespace quorl
