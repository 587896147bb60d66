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
#include "sql/core/storage/database_header.hpp"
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
  // Set when the log started again: the last commit (Wal::last_commit) just before and just after.
  // Nothing changed in between, so a cache that knew the first knows the second.
  std::optional<std::pair<std::pair<std::uint64_t, WalChecksum>, std::pair<std::uint64_t, WalChecksum>>> restart;
};

class Wal {
 public:
  virtual ~Wal() = default;
  virtual EngineResult<LockOutcome> begin_read_tx() = 0;
  virtual EngineResult<LockOutcome> begin_write_tx() = 0;
  virtual LockOutcome end_read_tx() = 0;
  virtual LockOutcome end_write_tx() = 0;
  // Whether this connection holds a read snapshot (between a successful begin_read_tx and
  // end_read_tx): the only time its page reads name one commit.
  virtual bool holds_read_tx() const = 0;
  // The newest frame of the page visible to this connection.
  virtual EngineResult<std::optional<std::uint64_t>> find_frame(std::uint64_t page) = 0;
  // Reads the frame's page bytes into `page` (which becomes loaded).
  virtual EngineStatus read_frame(std::uint64_t frame, Page& page, BufferPool& pool) = 0;
  // Copies the start of the frame's page bytes into `dest` (at most a page).
  virtual EngineStatus read_frame_raw(std::uint64_t frame, std::span<std::uint8_t> dest) = 0;
  // Appends the page as the next frame; a non-zero `db_size` marks the frame as a transaction's last.
  // Other connections see none of the frames before publish_commit.
  virtual EngineStatus append_frame(Page& page, std::uint32_t db_size) = 0;
  // As append_frame, except that a page whose newest frame this write transaction wrote (after its start)
  // takes that frame over in place, whichever statement of the transaction wrote it, so that a transaction
  // writes a page it changes again and again into the log once. A frame at or before `keep_through` holds
  // a state the transaction may roll back to (its newest savepoint's): its bytes are kept first in the
  // undo record (undo_to gives them back), unless a record from `undo_from` on (the undo_mark() of that
  // savepoint) keeps them already. A commit frame is always appended.
  virtual EngineStatus write_page_frame(Page& page, std::uint32_t db_size, std::uint64_t keep_through,
                                        std::size_t undo_from) {
    (void)keep_through;
    (void)undo_from;
    return append_frame(page, db_size);
  }
  // The length of the write transaction's undo record now: a savepoint keeps it as its mark.
  virtual std::size_t undo_mark() const { return 0; }
  // Writes the frames kept in the undo record since `mark` back (newest first) where the log still holds
  // them, and forgets those records: after rollback_to_frame to a savepoint, its frames are as they were.
  virtual EngineStatus undo_to(std::size_t mark) {
    (void)mark;
    return meridra::common::Unit{};
  }
  // A savepoint was released and the one whose mark is `from` (its frames up to `keep_through`) is the
  // newest again: of the records since `from`, only the first of each frame up to `keep_through` is still
  // needed. from 0 and keep_through 0 (no savepoint left) forget them all.
  virtual void release_undo(std::size_t from, std::uint64_t keep_through) {
    (void)from;
    (void)keep_through;
  }
  // The pager holds page `page` as the write transaction found it, before any change of it (`bytes`, the
  // whole page): where no frame of the log's generation holds the page, what the database file holds
  // there. The log keeps from the first of these of each page what its record of the pages the generation
  // found needs, so that the commit reads none of them from the file again. requires: the write lock.
  virtual void keep_page_found(std::uint64_t page, std::span<const std::uint8_t> bytes) {
    (void)page;
    (void)bytes;
  }
  // Makes the frames this connection's write transaction appended committed, its last being a commit
  // frame: from now on new snapshots see them, with `header` (when given) as the database header of the
  // commit. Called once the frames are synced, so no snapshot ever sees a commit that may yet be lost.
  virtual void publish_commit(const DatabaseHeaderFields* header) = 0;
  // When this write transaction's commit is the first of the log's generation, in a file other processes
  // may share: the stamp page 1 must carry (log_stamp.hpp), from the stamp the database file has now. A
  // file that this build did not stamp gets a stamp of its own first, written and synced. None otherwise.
  // requires: the write transaction holds the write lock.
  virtual EngineResult<std::optional<std::uint32_t>> first_commit_stamp() { return std::optional<std::uint32_t>{}; }
  // Whether publish_commit keeps the database's committed header; when not, the pager does.
  virtual bool publishes_header() const = 0;
  // The committed header into `out` when this connection's snapshot reaches the log's last commit (and
  // holds no page 1 of its own past it: the caller looks for that first); false (and `out` untouched)
  // otherwise, or when the log keeps no header.
  virtual bool snapshot_header(DatabaseHeader& out) = 0;
  virtual bool should_checkpoint() const = 0;
  // Copies committed frames into `db`; with `sync_database` the copies are synced before anything may let
  // go of the frames they came from (a device that reports a lost write only when it is synced, as a full
  // one may, then fails the checkpoint instead of losing the commits).
  virtual EngineResult<CheckpointResult> checkpoint(DatabaseStorage& db, CheckpointMode mode, bool sync_database) = 0;
  virtual EngineStatus sync() = 0;
  virtual std::uint64_t max_frame_in_wal() const = 0;
  virtual std::uint64_t get_max_frame() const = 0;
  virtual std::uint64_t get_min_frame() const = 0;
  // Abandons the frames this connection appended since its write transaction began.
  virtual void rollback() = 0;
  virtual std::pair<std::uint64_t, WalChecksum> max_frame() const = 0;
  // The last commit frame and the running checksum at its end (the header's checksum when the log
  // holds no commit). The pair names the committed content of the log: the chain runs from the
  // header, whose salts change whenever the log restarts, through every committed frame.
  virtual std::pair<std::uint64_t, WalChecksum> last_commit() const = 0;
  // last_commit() as it was when this connection's read snapshot began.
  virtual std::pair<std::uint64_t, WalChecksum> snapshot_commit() const = 0;
  virtual EngineStatus rollback_to_frame(std::uint64_t frame, WalChecksum checksum) = 0;
  virtual void set_max_frame(std::uint64_t frame) = 0;
  // Whether frames follow the last commit frame (appended by an open write transaction).
  virtual bool has_uncommitted_frames() const = 0;
  // Whether some connection of the database holds the log's write lock.
  virtual bool write_tx_open() const = 0;
  // Whether this connection holds it.
  virtual bool holds_write_tx() const = 0;
  // Whether another process has the database open.
  virtual bool other_processes_open() const { return false; }
  // Whether another process has published a commit that this process has not read from the log yet.
  virtual bool commits_unread() const { return false; }
};

class DummyWAL final : public Wal {
 public:
  EngineResult<LockOutcome> begin_read_tx() override { return LockOutcome::Ok; }
  EngineResult<LockOutcome> begin_write_tx() override { return LockOutcome::Ok; }
  LockOutcome end_read_tx() override { return LockOutcome::Ok; }
  LockOutcome end_write_tx() override { return LockOutcome::Ok; }
  // An ephemeral database has one connection and no log: every read sees its one state.
  bool holds_read_tx() const override { return true; }
  EngineResult<std::optional<std::uint64_t>> find_frame(std::uint64_t) override {
    return std::optional<std::uint64_t>{};
  }
  EngineStatus read_frame(std::uint64_t, Page&, BufferPool&) override { return meridra::common::Unit{}; }
  EngineStatus read_frame_raw(std::uint64_t, std::span<std::uint8_t>) override {
    return meridra::common::Err{
        EngineError::internal("DummyWAL::read_frame_raw: ephemeral in-memory WAL has no frames to read")};
  }
  EngineStatus append_frame(Page&, std::uint32_t) override { return meridra::common::Unit{}; }
  void publish_commit(const DatabaseHeaderFields*) override {}
  bool publishes_header() const override { return false; }
  bool snapshot_header(DatabaseHeader&) override { return false; }
  bool should_checkpoint() const override { return false; }
  EngineResult<CheckpointResult> checkpoint(DatabaseStorage&, CheckpointMode, bool) override {
    return CheckpointResult{};
  }
  EngineStatus sync() override { return meridra::common::Unit{}; }
  std::uint64_t max_frame_in_wal() const override { return 0; }
  std::uint64_t get_max_frame() const override { return 0; }
  std::uint64_t get_min_frame() const override { return 0; }
  void rollback() override {}
  std::pair<std::uint64_t, WalChecksum> max_frame() const override { return {0, {0, 0}}; }
  std::pair<std::uint64_t, WalChecksum> last_commit() const override { return {0, {0, 0}}; }
  std::pair<std::uint64_t, WalChecksum> snapshot_commit() const override { return {0, {0, 0}}; }
  EngineStatus rollback_to_frame(std::uint64_t, WalChecksum) override { return meridra::common::Unit{}; }
  void set_max_frame(std::uint64_t) override {}
  bool has_uncommitted_frames() const override { return false; }
  bool write_tx_open() const override { return false; }
  bool holds_write_tx() const override { return false; }
};

}  // namespace quorl::core
