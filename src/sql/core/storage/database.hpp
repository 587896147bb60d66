// The storage of one opened database: its file, header, buffer pool and shared log state, and the
// pagers of its connections. Opening validates the header before any page is read.
// A database file is opened once per process: every open of the same file (same device and inode, under
// any name) shares one StorageDatabase, and so one log state and one set of locks, for as long as any
// opener holds it. (Two would each keep a frame index of their own and write the log over each other,
// and closing either file would drop every lock the process holds on it.) Other processes are met
// through the log's index (wal_index.hpp); the last process to close copies the log into the file and
// removes it, with its index.
// Thread-safety: open_file, connect() and the accessors may be called from any thread; what they hand
// out carries its own locks (the header, the log state, the buffer pool, the file).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/io/io.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/storage/wal/wal_file.hpp"
#include "sql/core/storage/wal/wal_index.hpp"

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
  // A database file opened through `io` with `flags` (IoBackend::open_file), or the storage of that file
  // when this process has it open already. An empty file first gets the new-database page 1
  // (`initialised` tells whether it did). The log is the file "<path>-wal", with `path` the given one
  // resolved (IoBackend::resolve_path), so that every link to the file names the same log. NotADB for a
  // file that does not begin with the magic; Corrupt for a bad page size; LockingError when as many
  // processes have it open as one file serves (WalIndex::kSlots), when another process has it open under
  // a name that resolves otherwise (a hard link), when the file was renamed over the path of another, or
  // made after another was moved away, whose log is still open in this or another process, when a log
  // left by processes that ended without closing was written against other contents than the file holds
  // (a file copied or moved with its own log opens with every commit), when a log that holds commits lies
  // beside a new file or none (nothing is made then), and when the file is the log or the log's index of
  // a database open in this process (by any name) or another (by the name "<database>-wal" or
  // "<database>-wal-index"). Busy when another process keeps the log's index in set-up or removal past
  // the busy limit (PeerWait). The process's table of open files is not held while the open waits on
  // other processes. A failed open leaves no file behind that it made (the file itself when it made it,
  // its log, the log's index) unless another process has the database open; it removes nothing that
  // another file's open made at those paths, and changes no log or index it found.
  static EngineResult<std::shared_ptr<StorageDatabase>> open_file(std::shared_ptr<IoBackend> io,
                                                                  const std::string& given_path, int flags,
                                                                  bool* initialised = nullptr);

  StorageDatabase(const StorageDatabase&) = delete;
  StorageDatabase& operator=(const StorageDatabase&) = delete;

  // A pager for a new connection, with its own page cache and log object.
  std::shared_ptr<Pager> connect(std::size_t cache_capacity = kDefaultCacheCapacity);

  // The header of the log's last commit (each pager works on a copy of its own); read its fields under
  // its lock, since commits on other threads change it.
  const std::shared_ptr<DatabaseHeader>& header() const { return header_; }
  std::uint32_t page_size() const { return page_size_; }
  const std::shared_ptr<IoFile>& file() const { return file_; }
  const std::shared_ptr<WalShared>& wal_shared() const { return wal_; }
  const std::shared_ptr<IoBackend>& io() const { return io_; }
  const std::shared_ptr<DatabaseStorage>& storage() const { return storage_; }
  // Whether another process opened it: this one is a child made by fork, which must open the file itself.
  bool inherited() const { return index_ && index_->inherited(); }

 private:
  StorageDatabase() = default;
  // The header of an opened file or image: magic, page size, and the stored size corrected from the file
  // size when the writer did not keep it current; then the buffer pool and the log at `wal_path`, read
  // (or made) by this process, or left to the first snapshot to read when `attach` (another process has
  // the database open and reads and writes the log).
  EngineStatus finish_open(std::uint64_t file_size, const std::string& wal_path, bool fresh, bool attach = false);
  // The database in `file`, which this process did not have open yet and which `made` tells whether this
  // open created; null when by the time this process is in the log's index the path names another file
  // (the caller opens the path again).
  static EngineResult<std::shared_ptr<StorageDatabase>> open_new_file(std::shared_ptr<IoBackend> io,
                                                                      const std::string& path,
                                                                      std::shared_ptr<IoFile> file, bool made,
                                                                      bool* initialised);
  // The rest of open_new_file once the index is open: page 1 of a new file, the header, the log, and
  // the index set up (the first process) or read (the others).
  EngineStatus set_up(bool first, bool* initialised);
  // The first process's judgement of a log that holds commits (LeftLogFit): read as this file's, started
  // again when the file holds all of it and changed since, or refused (changing nothing) when it was
  // written against another file state. What the index's record of the pages the generation found holds
  // for the log read on, where it reaches its last commit.
  EngineResult<std::optional<WalIndex::PagesFound>> adopt_left_log();
  // At the last close: copies the log into the file and empties it.
  void empty_log();
  // The log file this database holds; none before the open reached it.
  std::optional<FileIdentity> log_identity() const;
  // What the log's path names at close: this database's log, shorter than one frame (so it holds no
  // commit) or not, or another file (or none: the open never reached the log).
  enum class LogAtPath { OwnWithoutFrames, OwnWithFrames, Another };
  LogAtPath log_at_path();
  // The deleter of a database file's storage: the last process to close removes an unused log and the
  // log's index, each only while its path names the file this database holds; the file leaves this
  // process's open files only once it is closed.
  static void close(StorageDatabase* db);
  // The header checks of an image, then a memory database over `file`, which holds the image's bytes.
  static EngineResult<std::shared_ptr<StorageDatabase>> open_image_file(std::span<const std::uint8_t> image,
                                                                        std::shared_ptr<IoFile> file);

  std::shared_ptr<IoBackend> io_;
  std::shared_ptr<IoFile> file_;
  std::shared_ptr<DatabaseStorage> storage_;
  std::shared_ptr<DatabaseHeader> header_;
  std::shared_ptr<BufferPool> pool_;
  std::shared_ptr<WalShared> wal_;
  std::uint32_t page_size_ = 0;  // fixed at open
  std::shared_ptr<WalIndex> index_;
  std::string path_;
  std::string log_path_;
  // Set when an open that made the file failed before any other process came in: closing removes it.
  bool discard_file_ = false;
  // Set when the open of the first process made the log file (it was not there before).
  bool made_log_ = false;
  std::optional<FileIdentity> identity_;  // set while the database is in the process's open files
  std::optional<FileIdentity> log_identity_;  // set while its log is in the process's open files
};

}  // namespace quorl::core
