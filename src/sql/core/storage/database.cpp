#include "sql/core/storage/database.hpp"

#include <algorithm>
#include <vector>

#include "sql/core/io/memory.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

constexpr char kLogPath[] = ":memory:-wal";

// Page 1 of a new database: the header and an empty table leaf.
EngineStatus write_new_page1(DatabaseStorage& storage, const DatabaseHeader& header) {
  auto page1 = Buffer::allocate(header.page_size_bytes());
  encode_database_header(page1->span(), header);
  PageContent contents(100, page1);
  btree_init_page(contents, PageType::TableLeaf, 100, header.usable_space());
  return storage.write_page(1, page1->span());
}

// A log left by an earlier run may hold committed pages newer than the file's, page 1 among them: the
// database opens at the header of the log's last commit.
EngineStatus adopt_logged_header(const WalShared& wal, DatabaseHeader& header) {
  auto it = wal.frame_cache.find(1);
  if (it == wal.frame_cache.end() || it->second.empty()) return meridra::common::Unit{};
  std::vector<std::uint8_t> bytes(kDatabaseHeaderSize, 0);
  const std::uint64_t offset =
      wal_frame_offset(it->second.back(), wal.wal_header.page_size) + kWalFrameHeaderSize;
  MERIDRA_TRY(std::size_t n, wal.file->pread(offset, bytes));
  if (n < kDatabaseHeaderSize) return Err{EngineError::corrupt("the log's page 1 is shorter than a database header")};
  DatabaseHeaderFields fields;
  MERIDRA_CHECK(decode_database_header(bytes, fields));
  if (fields.magic != DatabaseHeaderFields{}.magic || fields.page_size_bytes() != header.page_size_bytes()) {
    return Err{EngineError::corrupt("the log's page 1 holds no database header of this database")};
  }
  MERIDRA_CHECK(validate_database_header(fields));
  static_cast<DatabaseHeaderFields&>(header) = fields;
  return meridra::common::Unit{};
}

}  // namespace

EngineStatus StorageDatabase::finish_open(std::uint64_t file_size, const std::string& wal_path, bool fresh) {
  MERIDRA_TRY(auto header, begin_read_database_header(*storage_));
  if (file_size < kDatabaseHeaderSize || header->magic != DatabaseHeaderFields{}.magic) return Err{EngineError::not_a_db()};
  MERIDRA_CHECK(validate_database_header(*header));
  header_ = std::move(header);
  // The stored size is trusted only when the writer that last changed the file kept it current.
  const std::uint64_t pages_in_file = file_size / header_->page_size_bytes();
  if (header_->database_size == 0 || header_->version_valid_for != header_->change_counter) {
    header_->database_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(pages_in_file, UINT32_MAX));
  }
  pool_ = BufferPool::create(header_->page_size_bytes());
  MERIDRA_TRY(auto wal, open_wal_file(*io_, wal_path, header_->page_size_bytes(), fresh));
  wal_ = std::move(wal);
  return adopt_logged_header(*wal_, *header_);
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_image_file(std::span<const std::uint8_t> image,
                                                                                 std::shared_ptr<IoFile> file) {
  if (image.size() < kDatabaseHeaderSize) return Err{EngineError::not_a_db()};
  DatabaseHeaderFields fields;
  MERIDRA_CHECK(decode_database_header(image, fields));
  if (fields.magic != DatabaseHeaderFields{}.magic) return Err{EngineError::not_a_db()};
  MERIDRA_CHECK(validate_database_header(fields));
  auto db = std::shared_ptr<StorageDatabase>(new StorageDatabase());
  db->io_ = std::make_shared<MemoryIo>();
  db->file_ = std::move(file);
  db->storage_ = std::make_shared<DatabaseFile>(db->file_);
  MERIDRA_CHECK(db->finish_open(image.size(), kLogPath, false));
  return db;
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_from_image(std::span<const std::uint8_t> image) {
  if (image.size() < kDatabaseHeaderSize) return Err{EngineError::not_a_db()};
  return open_image_file(image, MemoryFile::from_image(image));
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_over_image(std::span<const std::uint8_t> image) {
  return open_image_file(image, MemoryFile::over_image(image));
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::create_memory(std::uint32_t page_size) {
  auto db = std::shared_ptr<StorageDatabase>(new StorageDatabase());
  db->io_ = std::make_shared<MemoryIo>();
  db->file_ = std::make_shared<MemoryFile>();
  db->storage_ = std::make_shared<DatabaseFile>(db->file_);
  db->header_ = std::make_shared<DatabaseHeader>();
  db->header_->page_size = page_size == 65536 ? 1 : static_cast<std::uint16_t>(page_size);
  MERIDRA_CHECK(validate_database_header(*db->header_));
  db->pool_ = BufferPool::create(page_size);
  MERIDRA_CHECK(write_new_page1(*db->storage_, *db->header_));
  MERIDRA_TRY(auto wal, open_wal_file(*db->io_, kLogPath, page_size, true));
  db->wal_ = std::move(wal);
  return db;
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_file(std::shared_ptr<IoBackend> io,
                                                                         const std::string& path, int flags,
                                                                         bool* initialised) {
  auto db = std::shared_ptr<StorageDatabase>(new StorageDatabase());
  db->io_ = std::move(io);
  MERIDRA_TRY(auto file, db->io_->open_file(path, flags, true));
  db->file_ = std::move(file);
  db->storage_ = std::make_shared<DatabaseFile>(db->file_);
  MERIDRA_TRY(std::uint64_t size, db->file_->size());
  const bool fresh = size == 0;
  if (fresh) {
    MERIDRA_CHECK(write_new_page1(*db->storage_, DatabaseHeader{}));
    MERIDRA_CHECK(db->file_->sync());
    MERIDRA_TRY(std::uint64_t written, db->file_->size());
    size = written;
  }
  if (initialised) *initialised = fresh;
  MERIDRA_CHECK(db->finish_open(size, path + "-wal", fresh));
  return db;
}

std::shared_ptr<Pager> StorageDatabase::connect(std::size_t cache_capacity) {
  auto wal = std::make_shared<WalFile>(io_, header_->page_size_bytes(), wal_, pool_);
  return std::make_shared<Pager>(header_, storage_, std::move(wal), io_, std::make_shared<PageCache>(cache_capacity),
                                 pool_);
}

}  // namespace quorl::core
