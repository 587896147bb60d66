// The storage of one opened database: its file, header, buffer pool and shared log state, and the
// pagers of its connections. Opening validates the header before any page is read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sql/core/io/io.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/storage/wal/wal_file.hpp"

namespace quorl::core {

class StorageDatabase {
 public:
  static constexpr std::size_t kDefaultCacheCapacity = 2000;

  // Opens a copy of a database image held in memory. NotADB for an image shorter than 100 bytes or
  // without the magic; Corrupt for a bad page size or a usable size below 480.
  static EngineResult<std::shared_ptr<StorageDatabase>> open_from_image(std::span<const std::uint8_t> image);
  // The same over the image itself: pages are read in place and copied only when written (MemoryFile::
  // over_image). requires: `image` outlives the database and never changes.
  static EngineResult<std::shared_ptr<StorageDatabase>> open_over_image(std::span<const std::uint8_t> image);
  // A new, empty database in memory (page 1: header and an empty table leaf).
  static EngineResult<std::shared_ptr<StorageDatabase>> create_memory(std::uint32_t page_size = 4096);
  // A database file opened through `io` with `flags` (IoBackend::open_file). An empty file first gets the
  // new-database page 1 (`initialised` tells whether it did). The log is the file "<path>-wal". NotADB
  // for a file that does not begin with the magic; Corrupt for a bad page size.
  static EngineResult<std::shared_ptr<StorageDatabase>> open_file(std::shared_ptr<IoBackend> io,
                                                                  const std::string& path, int flags,
                                                                  bool* initialised = nullptr);

  // A pager for a new connection, with its own page cache and log object.
  std::shared_ptr<Pager> connect(std::size_t cache_capacity = kDefaultCacheCapacity);

  // The header of the log's last commit (each pager works on a copy of its own).
  const std::shared_ptr<DatabaseHeader>& header() const { return header_; }
  const std::shared_ptr<IoFile>& file() const { return file_; }
  const std::shared_ptr<WalShared>& wal_shared() const { return wal_; }
  const std::shared_ptr<IoBackend>& io() const { return io_; }
  const std::shared_ptr<DatabaseStorage>& storage() const { return storage_; }

 private:
  // The header of an opened file or image: magic, page size, and the stored size corrected from the file
  // size when the writer did not keep it current; then the buffer pool and the log at `wal_path`.
  EngineStatus finish_open(std::uint64_t file_size, const std::string& wal_path, bool fresh);
  // The header checks of an image, then a memory database over `file`, which holds the image's bytes.
  static EngineResult<std::shared_ptr<StorageDatabase>> open_image_file(std::span<const std::uint8_t> image,
                                                                        std::shared_ptr<IoFile> file);

  std::shared_ptr<IoBackend> io_;
  std::shared_ptr<IoFile> file_;
  std::shared_ptr<DatabaseStorage> storage_;
  std::shared_ptr<DatabaseHeader> header_;
  std::shared_ptr<BufferPool> pool_;
  std::shared_ptr<WalShared> wal_;
};

}  // namespace quorl::core
