// The write-ahead log as one connection's pager sees it: read and write transactions on the log,
// the newest frame of a page, frame reads and appends, sync, checkpoint and rollback. WalFile
// implements it over a database's shared log state; DummyWAL (ephemeral databases) holds no frames.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/storage/page.hpp"
#include "sql/core/storage/wal/wal_format.hpp"

namespace quorl::core {

class DatabaseStorage;

enum class LockOutcome { Busy, Ok };
enum class CheckpointMode { Passive, Full, Restart, Truncate };

struct CheckpointResult {
  std::uint64_t num_wal_frames = 0;           // the log's frames when the checkpoint ended
  std::uint64_t num_checkpointed_frames = 0;  // the highest frame copied
  std::vector<std::uint64_t> checkpointed_pages;  // page numbers written back, in order
};

class Wal {
 public:
  virtual ~Wal() = default;
  virtual EngineResult<LockOutcome> begin_read_tx() = 0;
  virtual EngineResult<LockOutcome> begin_write_tx() = 0;
  virtual LockOutcome end_read_tx() = 0;
  virtual LockOutcome end_write_tx() = 0;
  // The newest frame of the page visible to this connection.
  virtual EngineResult<std::optional<std::uint64_t>> find_frame(std::uint64_t page) = 0;
  // Reads the frame's page bytes into `page` (which becomes loaded).
  virtual EngineStatus read_frame(std::uint64_t frame, Page& page, BufferPool& pool) = 0;
  // Copies the start of the frame's page bytes into `dest` (at most a page).
  virtual EngineStatus read_frame_raw(std::uint64_t frame, std::span<std::uint8_t> dest) = 0;
  // Appends the page as the next frame; a non-zero `db_size` marks the frame as a transaction's last.
  virtual EngineStatus append_frame(Page& page, std::uint32_t db_size) = 0;
  virtual bool should_checkpoint() const = 0;
  virtual EngineResult<CheckpointResult> checkpoint(DatabaseStorage& db, CheckpointMode mode) = 0;
  virtual EngineStatus sync() = 0;
  virtual std::uint64_t max_frame_in_wal() const = 0;
  virtual std::uint64_t get_max_frame() const = 0;
  virtual std::uint64_t get_min_frame() const = 0;
  // Abandons the frames this connection appended since its write transaction began.
  virtual void rollback() = 0;
  // Takes back the commit mark of the frames this connection's write transaction appended: the last
  // commit is again the one the transaction began at, and the frames stay in the log, uncommitted,
  // until rollback drops them or a later commit frame covers them.
  virtual void withdraw_commit() = 0;
  virtual std::pair<std::uint64_t, WalChecksum> max_frame() const = 0;
  // The last commit frame and the running checksum at its end (the header's checksum when the log
  // holds no commit). The pair names the committed content of the log: the chain runs from the
  // header, whose salts change whenever the log restarts, through every committed frame.
  virtual std::pair<std::uint64_t, WalChecksum> last_commit() const = 0;
  virtual EngineStatus rollback_to_frame(std::uint64_t frame, WalChecksum checksum) = 0;
  virtual void set_max_frame(std::uint64_t frame) = 0;
  // Whether frames follow the last commit frame (appended by an open write transaction).
  virtual bool has_uncommitted_frames() const = 0;
  // Whether some connection of the database holds the log's write lock.
  virtual bool write_tx_open() const = 0;
  // Whether this connection holds it.
  virtual bool holds_write_tx() const = 0;
};

class DummyWAL final : public Wal {
 public:
  EngineResult<LockOutcome> begin_read_tx() override { return LockOutcome::Ok; }
  EngineResult<LockOutcome> begin_write_tx() override { return LockOutcome::Ok; }
  LockOutcome end_read_tx() override { return LockOutcome::Ok; }
  LockOutcome end_write_tx() override { return LockOutcome::Ok; }
  EngineResult<std::optional<std::uint64_t>> find_frame(std::uint64_t) override { return std::optional<std::uint64_t>{}; }
  EngineStatus read_frame(std::uint64_t, Page&, BufferPool&) override { return meridra::common::Unit{}; }
  EngineStatus read_frame_raw(std::uint64_t, std::span<std::uint8_t>) override {
    return meridra::common::Err{EngineError::internal("DummyWAL::read_frame_raw: ephemeral in-memory WAL has no frames to read")};
  }
  EngineStatus append_frame(Page&, std::uint32_t) override { return meridra::common::Unit{}; }
  bool should_checkpoint() const override { return false; }
  EngineResult<CheckpointResult> checkpoint(DatabaseStorage&, CheckpointMode) override { return CheckpointResult{}; }
  EngineStatus sync() override { return meridra::common::Unit{}; }
  std::uint64_t max_frame_in_wal() const override { return 0; }
  std::uint64_t get_max_frame() const override { return 0; }
  std::uint64_t get_min_frame() const override { return 0; }
  void rollback() override {}
  void withdraw_commit() override {}
  std::pair<std::uint64_t, WalChecksum> max_frame() const override { return {0, {0, 0}}; }
  std::pair<std::uint64_t, WalChecksum> last_commit() const override { return {0, {0, 0}}; }
  EngineStatus rollback_to_frame(std::uint64_t, WalChecksum) override { return meridra::common::Unit{}; }
  void set_max_frame(std::uint64_t) override {}
  bool has_uncommitted_frames() const override { return false; }
  bool write_tx_open() const override { return false; }
  bool holds_write_tx() const override { return false; }
};

}  // namespace quorl::core
