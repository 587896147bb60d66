#include "sql/core/storage/database.hpp"

#include <algorithm>
#include <vector>

#include "sql/core/io/memory.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

constexpr char kLogPath[] = ":memory:-wal";


}  // namespace

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_from_image(std::span<const std::uint8_t> image) {
  if (image.size() < kDatabaseHeaderSize) return Err{EngineError::not_a_db()};
  DatabaseHeaderFields fields;
  MERIDRA_CHECK(decode_database_header(image, fields));
  if (fields.magic != DatabaseHeaderFields{}.magic) return Err{EngineError::not_a_db()};
  MERIDRA_CHECK(validate_database_header(fields));
  auto db = std::shared_ptr<StorageDatabase>(new StorageDatabase());
  db->io_ = std::make_shared<MemoryIo>();
  db->file_ = MemoryFile::from_image(image);
  db->storage_ = std::make_shared<DatabaseFile>(db->file_);
  MERIDRA_TRY(auto header, begin_read_database_header(*db->storage_));
  db->header_ = std::move(header);
  // The stored size is trusted only when the writer that last changed the file kept it current.
  const std::uint64_t pages_in_file = image.size() / db->header_->page_size_bytes();
  if (db->header_->database_size == 0 || db->header_->version_valid_for != db->header_->change_counter) {
    db->header_->database_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(pages_in_file, UINT32_MAX));
  }
  db->pool_ = BufferPool::create(db->header_->page_size_bytes());
  MERIDRA_TRY(auto wal, open_wal_file(*db->io_, kLogPath, db->header_->page_size_bytes(), false));
  db->wal_ = std::move(wal);
  return db;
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
  auto page1 = Buffer::allocate(page_size);
  encode_database_header(page1->span(), *db->header_);
  PageContent contents(100, page1);
  btree_init_page(contents, PageType::TableLeaf, 100, db->header_->usable_space());
  MERIDRA_CHECK(db->storage_->write_page(1, page1->span()));
  MERIDRA_TRY(auto wal, open_wal_file(*db->io_, kLogPath, page_size, true));
  db->wal_ = std::move(wal);
  return db;
}

std::shared_ptr<Pager> StorageDatabase::connect(std::size_t cache_capacity) {
  auto wal = std::make_shared<WalFile>(io_, header_->page_size_bytes(), wal_, pool_);
  return std::make_shared<Pager>(header_, storage_, std::move(wal), io_, std::make_shared<PageCache>(cache_capacity),
                                 pool_);
}

}  // namespace quorl::core
