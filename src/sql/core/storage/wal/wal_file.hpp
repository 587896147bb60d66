// The log state shared by all connections of one database (WalShared), how a database opens or
// creates its log (open_wal_file), and each connection's log object (WalFile).
// Readers see committed frames only: a frame counts once a commit frame at or after it is in the log.
// Thread-safety: connections of one database are driven from one thread at a time; the reader
// slots and the writer lock are try-locks that answer Busy at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sql/core/io/io.hpp"
#include "sql/core/storage/wal/wal.hpp"

namespace quorl::core {

// A reader-writer try-lock with the read mark of a reader slot (0xFFFFFFFF: not in use).
class WalRwLock {
 public:
  static constexpr std::uint32_t kNoMark = 0xFFFFFFFF;
  bool read_lock();
  bool write_lock();
  void unlock();
  std::uint32_t state() const { return state_.load(); }
  // How many read locks are held (0 unless state() is 1).
  std::uint32_t readers() const { return state_.load() == 1 ? readers_.load() : 0; }
  std::uint32_t read_mark = kNoMark;

 private:
  std::atomic<std::uint32_t> state_{0};  // 0 free, 1 read, 2 write
  std::atomic<std::uint32_t> readers_{0};
};

struct WalShared {
  WalHeader wal_header;
  // Page number to its frames, ascending.
  std::map<std::uint64_t, std::vector<std::uint64_t>> frame_cache;
  // Pages in the order they entered the index.
  std::vector<std::uint64_t> pages_in_frames;
  std::shared_ptr<IoFile> file;
  std::uint64_t max_frame = 0;     // last frame in the log, committed or not
  std::uint64_t commit_frame = 0;  // last commit frame: readers see nothing beyond it
  std::uint64_t nbackfills = 0;
  WalChecksum last_checksum{0, 0};    // the running checksum at max_frame
  WalChecksum commit_checksum{0, 0};  // the running checksum at commit_frame
  WalRwLock read_locks[5];
  WalRwLock writer_lock;
  bool loaded = false;
};

// Opens the log at `path`: a new log (random salts, header written) when the file is empty or the
// database was just created, else the existing log replayed into the frame index. The replay keeps
// frames up to the last valid commit frame and ends at the first frame with other salts or a bad
// checksum, as the file format prescribes.
EngineResult<std::shared_ptr<WalShared>> open_wal_file(IoBackend& io, const std::string& path,
                                                      std::uint32_t page_size, bool fresh_database);
EngineStatus write_wal_header(IoFile& file, const WalHeader& header);

class WalFile final : public Wal {
 public:
  static constexpr std::uint64_t kCheckpointThreshold = 1000;

  WalFile(std::shared_ptr<IoBackend> io, std::uint32_t page_size, std::shared_ptr<WalShared> shared,
          std::shared_ptr<BufferPool> pool)
      : io_(std::move(io)), page_size_(page_size), shared_(std::move(shared)), pool_(std::move(pool)) {}

  EngineResult<LockOutcome> begin_read_tx() override;
  EngineResult<LockOutcome> begin_write_tx() override;
  LockOutcome end_read_tx() override;
  LockOutcome end_write_tx() override;
  EngineResult<std::optional<std::uint64_t>> find_frame(std::uint64_t page) override;
  EngineStatus read_frame(std::uint64_t frame, Page& page, BufferPool& pool) override;
  EngineStatus read_frame_raw(std::uint64_t frame, std::span<std::uint8_t> dest) override;
  EngineStatus append_frame(Page& page, std::uint32_t db_size) override;
  bool should_checkpoint() const override { return shared_->max_frame >= kCheckpointThreshold; }
  EngineResult<CheckpointResult> checkpoint(DatabaseStorage& db, CheckpointMode mode) override;
  EngineStatus sync() override { return shared_->file->sync(); }
  std::uint64_t max_frame_in_wal() const override { return shared_->max_frame; }
  std::uint64_t get_max_frame() const override { return max_frame_; }
  std::uint64_t get_min_frame() const override { return min_frame_; }
  void rollback() override;
  void withdraw_commit() override;
  std::pair<std::uint64_t, WalChecksum> max_frame() const override {
    return {shared_->max_frame, shared_->last_checksum};
  }
  std::pair<std::uint64_t, WalChecksum> last_commit() const override {
    return {shared_->commit_frame, shared_->commit_checksum};
  }
  EngineStatus rollback_to_frame(std::uint64_t frame, WalChecksum checksum) override;
  void set_max_frame(std::uint64_t frame) override { max_frame_ = frame; }
  bool has_uncommitted_frames() const override { return shared_->max_frame > shared_->commit_frame; }
  bool write_tx_open() const override { return shared_->writer_lock.state() == 2; }
  bool holds_write_tx() const override { return holds_writer_lock_; }

  const std::shared_ptr<WalShared>& shared() const { return shared_; }

 private:
  // Whether another connection holds a read snapshot. Its frame numbers would name the frames of a
  // restarted log, so the log may start again only when there is none.
  bool another_reader() const;
  std::shared_ptr<IoBackend> io_;
  std::uint32_t page_size_;
  std::shared_ptr<WalShared> shared_;
  std::shared_ptr<BufferPool> pool_;
  int read_lock_index_ = -1;
  std::uint64_t max_frame_ = 0;
  std::uint64_t min_frame_ = 0;
  std::uint64_t start_frame_ = 0;
  WalChecksum start_checksum_{0, 0};
  std::uint64_t start_commit_frame_ = 0;
  WalChecksum start_commit_checksum_{0, 0};
  bool holds_writer_lock_ = false;  // between a successful begin_write_tx and end_write_tx
};

}  // namespace quorl::core
