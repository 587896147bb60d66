#include "sql/core/api/database.hpp"

#include <filesystem>

#include "common/numbers.hpp"
#include "common/trace.hpp"
#include "sql/core/api/schema_load.hpp"
#include "sql/core/functions/database_version.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/io/memory.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl {

namespace {

// A log shorter than its 32-byte header and one frame (24-byte frame header and a page) holds no
// committed page: nothing is lost by removing it.
void remove_unwritten_log(const std::string& path, std::uint32_t page_size) {
  if (path.empty()) return;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size < 32 + 24 + static_cast<std::uintmax_t>(page_size)) std::filesystem::remove(path, ec);
}

}  // namespace

bool is_memory_path(std::string_view path) noexcept {
  return path.empty() || core::equals_ignore_ascii_case(path, ":memory:");
}

EngineResult<std::shared_ptr<Database>> Database::open(std::shared_ptr<core::StorageDatabase> storage, int open_flags,
                                                       bool enable_mvcc, std::shared_ptr<const core::Schema> schema) {
  auto db = std::shared_ptr<Database>(new Database());
  db->page_size_ = storage->header()->page_size_bytes();
  db->schema_cookie_ = storage->header()->schema_cookie;
  db->storage_ = std::move(storage);
  const bool given = schema != nullptr;
  db->schema_ = given ? std::make_shared<SharedSchema>(std::move(schema)) : std::make_shared<SharedSchema>();
  if (enable_mvcc) db->mv_store_ = std::make_shared<core::MvccStore>();
  db->open_flags_ = open_flags;
  // sqlite_version() reports the engine version of the first database the process opened.
  core::set_database_version_once(meridra::common::format_int(db->storage_->header()->version_number));
  if (!given) {
    MERIDRA_TRY(db->open_warnings_, load_schema_at_open(db));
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
  MERIDRA_TRY(auto db, open(std::move(storage), sharing ? core::kOpenCreate | core::kOpenReadOnly : core::kOpenCreate, false, std::move(schema)));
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
  const bool files = !dynamic_cast<core::MemoryIo*>(io.get());
  MERIDRA_TRY(auto storage, core::StorageDatabase::open_file(std::move(io), path, open_flags));
  std::string log_path = files ? path + "-wal" : std::string();
  auto db = open(std::move(storage), open_flags, enable_mvcc);
  if (!db.ok()) {
    remove_unwritten_log(log_path, 512);
    return db;
  }
  (*db)->log_path_ = std::move(log_path);
  if (files) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    (*db)->file_path_ = failed ? path : absolute.lexically_normal().string();
  }
  return db;
}

Database::~Database() { remove_unwritten_log(log_path_, page_size_); }

EngineResult<std::shared_ptr<Database>> Database::open_by_path(std::shared_ptr<core::IoBackend> io,
                                                               const std::string& path) {
  if (is_memory_path(path)) return open_memory();
  return open_file(std::move(io), path, 1, false);
}

}  // namespace quorl
