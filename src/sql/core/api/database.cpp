/*
 * Builds a Database from a memory image, a new in-memory store or a file. Each opener first
 * obtains its storage and then hands it to the private open(), which reads the header, sets up the
 * shared state and either adopts a given schema or loads the stored one. Fields that concern one
 * kind of opening, the program cache and the file path, are filled in after open() returns and
 * before the caller sees the database. A failure at any step returns the error and drops the
 * half-built object.
 */
#include "sql/core/api/database.hpp"

#include <filesystem>

#include "common/numbers.hpp"
#include "common/trace.hpp"
#include "sql/core/api/schema_at_open.hpp"
#include "sql/core/functions/database_version.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/io/memory.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl {


bool is_memory_path(std::string_view path) noexcept {
  return path.empty() || core::equals_ignore_ascii_case(path, ":memory:");
}

EngineResult<std::shared_ptr<Database>> Database::open(std::shared_ptr<core::StorageDatabase> storage, int open_flags,
                                                       bool enable_mvcc, std::shared_ptr<const core::Schema> schema) {
  auto db = std::shared_ptr<Database>(new Database());
  db->page_size_ = storage->page_size();
  std::uint32_t version_number = 0;
  {
    // Cookie and version are read under one hold of the header's lock, so they belong together.
    // The block releases the lock before the schema is loaded below.
    core::DatabaseHeader& header = *storage->header();
    std::lock_guard guard(header.lock);
    db->schema_cookie_ = header.schema_cookie;
    version_number = header.version_number;
  }
  db->storage_ = std::move(storage);
  // Recorded now because the next line moves the schema away, and the test for loading comes
  // later.
  const bool given = schema != nullptr;
  db->schema_ = given ? std::make_shared<SharedSchema>(std::move(schema)) : std::make_shared<SharedSchema>();
  if (enable_mvcc) db->mv_store_ = std::make_shared<core::MvccStore>();
  db->open_flags_ = open_flags;
  // sqlite_version() reports the engine version of the first database the process opened.
  core::set_database_version_once(meridra::common::format_int(version_number));
  if (!given) {
    // The loader receives only the database, so storage and the shared schema holder must be in
    // place by now. With a given schema this step is skipped, and the cookie stays the one from
    // the header.
    MERIDRA_TRY(SchemaAtOpen loaded, load_schema_at_open(db));
    db->open_warnings_ = std::move(loaded.warnings);
    // Another process may have changed the schema since the header above was read.
    db->schema_cookie_ = loaded.schema_cookie;
  }
  return db;
}

EngineResult<std::shared_ptr<Database>> Database::open_from_memory(std::span<const std::uint8_t> image,
                                                                   bool enable_mvcc) {
  QUORL_TRACE_EVENT(info, "quorl_core", "Using IO backend 'memory'");
  MERIDRA_TRY(auto storage, core::StorageDatabase::open_from_image(image));
  return open(std::move(storage), 1, enable_mvcc);
}

EngineResult<std::shared_ptr<Database>> Database::open_over_image(std::span<const std::uint8_t> image,
                                                                  std::shared_ptr<const core::Schema> schema,
                                                                  std::shared_ptr<ProgramCache> programs) {
  QUORL_TRACE_EVENT(info, "quorl_core", "Using IO backend 'memory'");
  MERIDRA_TRY(auto storage, core::StorageDatabase::open_over_image(image));
  // Programs are shared only between databases that read one schema snapshot, which only a given schema
  // guarantees, and that never change it: such a database is read-only.
  const bool sharing = schema != nullptr && programs != nullptr;
  // Whether programs are shared was settled above, before the schema is moved into this call. A
  // cache given without a schema is ignored and the database opens writable.
  MERIDRA_TRY(auto db, open(std::move(storage), sharing ? core::kOpenCreate | core::kOpenReadOnly : core::kOpenCreate,
                            false, std::move(schema)));
  if (sharing) db->program_cache_ = std::move(programs);
  return db;
}

EngineResult<std::shared_ptr<Database>> Database::open_memory() {
  QUORL_TRACE_EVENT(info, "quorl_core", "Using IO backend 'memory'");
  MERIDRA_TRY(auto storage, core::StorageDatabase::create_memory());
  return open(std::move(storage), 1, false);
}

EngineResult<std::shared_ptr<Database>> Database::open_file(std::shared_ptr<core::IoBackend> io,
                                                            const std::string& path, int open_flags, bool enable_mvcc) {
  // Tested before the backend is moved into the storage, after which this pointer can no longer be
  // asked.
  const bool files = !dynamic_cast<core::MemoryIo*>(io.get());
  MERIDRA_TRY(auto storage, core::StorageDatabase::open_file(std::move(io), path, open_flags));
  MERIDRA_TRY(auto db, open(std::move(storage), open_flags, enable_mvcc));
  if (files) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    // The path is made absolute so that a later change of working directory does not alter its
    // meaning. Normalizing is purely textual: /a/../b.db becomes /b.db without following symbolic
    // links. If it cannot be made absolute, the path is kept as given.
    db->file_path_ = failed ? path : absolute.lexically_normal().string();
  }
  return db;
}

EngineResult<std::shared_ptr<Database>> Database::open_by_path(std::shared_ptr<core::IoBackend> io,
                                                               const std::string& path) {
  // For a memory path the given backend is not used at all.
  if (is_memory_path(path)) return open_memory();
  return open_file(std::move(io), path, 1, false);
}

}  // namespace quorl
