// The log state shared by all connections of one database in one process (WalShared), how a database
// opens or creates its log (open_wal_file, attach_wal_file), and each connection's log object (WalFile).
// Readers see committed frames only: a frame counts once a commit frame at or after it is in the log
// and the writer has published that commit (after the log was synced).
// A database file that other processes may have open too has a WalIndex (wal_index.hpp): the state of
// the log that the processes share. A process reads the frames other processes committed when its next
// snapshot begins, takes the file's write lock with its connection's, and checkpoints only as far as
// every process's snapshots allow.
// Thread-safety: a WalFile belongs to one connection and is used by one thread at a time; any number of
// WalFiles of one database may run on different threads. Every field of WalShared is guarded by its
// mutex, which each operation holds for its bookkeeping only: page bytes are read from the log outside
// it (a frame a snapshot can see is never written over while the snapshot lasts), and a checkpoint
// copies frames outside it. The reader slots and the writer lock are try-locks that answer Busy at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sql/core/io/io.hpp"
#include "sql/core/storage/database_header.hpp"
#include "sql/core/storage/database_storage.hpp"
#include "sql/core/storage/wal/wal.hpp"
#include "sql/core/storage/wal/wal_index.hpp"

namespace quorl::core {

// A reader-writer try-lock with the read mark of a reader slot (0xFFFFFFFF: not in use). Guarded by
// the mutex of the WalShared that holds it.
class WalRwLock {
 public:
  static constexpr std::uint32_t kNoMark = 0xFFFFFFFF;
  bool read_lock();
  bool write_lock();
  void unlock();
  std::uint32_t state() const { return state_; }
  // How many read locks are held (0 unless state() is 1).
  std::uint32_t readers() const { return state_ == 1 ? readers_ : 0; }
  std::uint32_t read_mark = kNoMark;

 private:
  std::uint32_t state_ = 0;  // 0 free, 1 read, 2 write
  std::uint32_t readers_ = 0;
};

struct WalShared {
  // Guards every field below. Lock order: this mutex, then a database header's lock.
  mutable std::mutex mutex;
  // Held by a checkpoint from start to end, so that two never copy at once; taken before `mutex`.
  std::mutex checkpoint_mutex;
  WalHeader wal_header;
  // Page number to its frames, ascending.
  std::map<std::uint64_t, std::vector<std::uint64_t>> frame_cache;
  // Pages in the order they entered the index.
  std::vector<std::uint64_t> pages_in_frames;
  std::shared_ptr<IoFile> file;
  std::uint64_t max_frame = 0;     // last frame in the log, committed or not
  std::uint64_t commit_frame = 0;  // last published commit frame: readers see nothing beyond it
  std::uint64_t nbackfills = 0;
  WalChecksum last_checksum{0, 0};    // the running checksum at max_frame
  WalChecksum commit_checksum{0, 0};  // the running checksum at commit_frame
  WalRwLock read_locks[5];
  WalRwLock writer_lock;
  bool loaded = false;
  // False while the log file lacks the header of wal_header (its write failed when the log started again):
  // the next frame appended writes it first, else the frames would follow no header.
  bool header_written = true;
  // The database header as of commit_frame, published with each commit; null for a log without a
  // database (the log tests).
  std::shared_ptr<DatabaseHeader> committed_header;
  // The database file, where the committed header is read when the log holds no page 1.
  std::shared_ptr<DatabaseStorage> database;
  // The database size that the commit frame at commit_frame records (0: no commit in this log).
  std::uint32_t commit_db_size = 0;
  // The state of the log that the processes with the database open share; null when no other process
  // can reach the database (memory files).
  std::shared_ptr<WalIndex> index;
  // False until this process has read the log (it opened the database after another process).
  bool indexed = true;
  // What the index holds as the oldest frame this process's snapshots read, and whether one of them reads
  // frames of the log.
  std::optional<std::uint64_t> published_oldest;
  bool published_reads_log = false;
  // The threads of this process with a snapshot open, each with how many: a writer never waits for a
  // snapshot that its own thread holds, which cannot end while it waits.
  std::map<std::thread::id, std::uint32_t> snapshot_threads;
  // The log's length when a writer last waited in vain for the snapshots that keep it from starting again
  // (0: none since it last started again): the next writer waits again only once it has doubled.
  std::uint64_t restart_stalled_at = 0;
  // The commit frame up to which a checkpoint's copy stood still past a snapshot's wait for it: later
  // snapshots of that commit read the log without waiting again.
  std::optional<std::uint64_t> copy_stalled_at;
  // The index's version number when its commit was last seen to be this state's (odd: none).
  std::uint64_t index_version = 1;
  // The index's version number when a wait of this process for another's publication ran out (none: the
  // last snapshot began).
  std::optional<std::uint64_t> stalled_version;
  // The first uncommitted frame written over in place, from which the checksums no longer chain (0: none).
  std::uint64_t rechecksum_from = 0;
  // Frames written over in place instead of appended, since the log was opened.
  std::uint64_t frames_rewritten = 0;
  // The pages that the generation's commits changed, in the order of their first committed frame, and the
  // first commit frame (0: none yet): read from the log, or published by this process's writers.
  std::vector<std::uint64_t> generation_pages;
  std::unordered_set<std::uint64_t> in_generation;
  std::uint64_t first_commit_frame = 0;
  // The page of each frame past commit_frame (appended by the open write transaction), in frame order.
  std::vector<std::uint64_t> uncommitted_pages;

  // The last commit as the index names it. requires: mutex held.
  WalIndex::Commit commit_state() const;
  // Forgets the generation's pages (the log starts again). requires: mutex held.
  void forget_generation();
  // Adds the pages of a commit (each frame's page, in frame order) to the generation's. requires: mutex held.
  void add_to_generation(std::span<const std::uint64_t> pages, std::uint64_t commit_frame);
};

// Opens the log at `path`: a new log (random salts, header written) when the file is empty or the
// database was just created, else the existing log replayed into the frame index. The replay keeps
// frames up to the last valid commit frame and ends at the first frame with other salts or a bad
// checksum, as the file format prescribes.
EngineResult<std::shared_ptr<WalShared>> open_wal_file(IoBackend& io, const std::string& path,
                                                      std::uint32_t page_size, bool fresh_database);
// The log at `path` of a database that another process has open: nothing is read until the first
// snapshot (WalFile::begin_read_tx) reads the log as far as the index's last commit. Never made: a
// LockingError when it is not there.
EngineResult<std::shared_ptr<WalShared>> attach_wal_file(IoBackend& io, const std::string& path);
EngineStatus write_wal_header(IoFile& file, const WalHeader& header);
// Empties the log `s` read at open, whose every frame is in the database file already: truncated, with a
// new header (synced) and no frame. requires: no other process or connection uses the log.
EngineStatus start_log_again(IoBackend& io, WalShared& s, std::uint32_t page_size);
// Reads the frames of the log up to `commit` into the frame index: the frames committed after the ones
// already indexed, or the whole log when it started again under other salts. Corrupt when the log does
// not hold that commit. Then takes the committed header from the log or the database file. requires: the
// mutex held, no uncommitted frames, and a snapshot that keeps the log from restarting meanwhile.
EngineStatus read_log_to(WalShared& s, const WalIndex::Commit& commit);
// Where the log ends: its last commit whose frames are whole and chain on from its header, as the first
// process to open reads the log (open_wal_file) and as any reader of the file format would. Read on from
// `from`, a commit the log holds (the one published), or from the first byte when none is known (a writer
// ended in the middle of publishing); a log without a valid header then starts again (a new header of
// `page_size`) and holds none. A commit past `from` is one whose writer ended before it published it: it
// may have been read already by an opener, and is the log's as much as any other. requires: the write lock.
EngineResult<WalIndex::Commit> log_end(IoBackend& io, const WalShared& s, const std::optional<WalIndex::Commit>& from,
                                       std::uint32_t page_size);
// Whether the log in `file` holds a commit (a valid header, and a commit frame whose checksums chain from
// it). Nothing is written.
EngineResult<bool> log_holds_commit(std::shared_ptr<IoFile> file);
// Sets the committed header from the newest page 1 of the log up to its last commit, else from the
// database file (its size then corrected from the file's when the header does not keep it).
EngineStatus load_committed_header(WalShared& s);

class WalFile final : public Wal {
 public:
  // A commit that leaves the log this long copies it and starts it again where no snapshot reads it,
  // without waiting for any: 1000 frames, fewer at pages larger than 4096 bytes, so that the log's bytes
  // (a frame is a page and 24 bytes) stay as few at every page size (checkpoint_threshold).
  static constexpr std::uint64_t kCheckpointThreshold = 1000;
  static constexpr std::uint64_t kThresholdBytes = kCheckpointThreshold * (4096 + 24);
  // A commit that leaves the log this many thresholds long waits (up to PeerWait's limit) for the
  // snapshots that keep it from starting again: the log's bound beside snapshots that last (log_cap).
  static constexpr std::uint64_t kCapThresholds = 10;

  // The threshold and the cap in frames of `page_size` bytes.
  static std::uint64_t checkpoint_threshold(std::uint32_t page_size);
  static std::uint64_t log_cap(std::uint32_t page_size) { return kCapThresholds * checkpoint_threshold(page_size); }

  WalFile(std::shared_ptr<IoBackend> io, std::uint32_t page_size, std::shared_ptr<WalShared> shared,
          std::shared_ptr<BufferPool> pool)
      : io_(std::move(io)), page_size_(page_size), shared_(std::move(shared)), pool_(std::move(pool)) {}

  EngineResult<LockOutcome> begin_read_tx() override;
  EngineResult<LockOutcome> begin_write_tx() override;
  LockOutcome end_read_tx() override;
  LockOutcome end_write_tx() override;
  bool holds_read_tx() const override { return read_lock_index_ >= 0; }
  EngineResult<std::optional<std::uint64_t>> find_frame(std::uint64_t page) override;
  EngineStatus read_frame(std::uint64_t frame, Page& page, BufferPool& pool) override;
  EngineStatus read_frame_raw(std::uint64_t frame, std::span<std::uint8_t> dest) override;
  EngineStatus append_frame(Page& page, std::uint32_t db_size) override;
  EngineStatus write_page_frame(Page& page, std::uint32_t db_size, std::uint64_t keep_through,
                                std::size_t undo_from) override;
  std::size_t undo_mark() const override { return undo_.size(); }
  EngineStatus undo_to(std::size_t mark) override;
  void release_undo(std::size_t from, std::uint64_t keep_through) override;
  void keep_page_found(std::uint64_t page, std::span<const std::uint8_t> bytes) override;
  void publish_commit(const DatabaseHeaderFields* header) override;
  bool publishes_header() const override { return shared_->committed_header != nullptr; }
  EngineResult<std::optional<std::uint32_t>> first_commit_stamp() override;
  bool snapshot_header(DatabaseHeader& out) override;
  bool should_checkpoint() const override;
  EngineResult<CheckpointResult> checkpoint(DatabaseStorage& db, CheckpointMode mode, bool sync_database) override;
  EngineStatus sync() override { return shared_->file->sync(); }
  std::uint64_t max_frame_in_wal() const override;
  std::uint64_t get_max_frame() const override { return max_frame_; }
  std::uint64_t get_min_frame() const override { return min_frame_; }
  void rollback() override;
  std::pair<std::uint64_t, WalChecksum> max_frame() const override;
  std::pair<std::uint64_t, WalChecksum> last_commit() const override;
  std::pair<std::uint64_t, WalChecksum> snapshot_commit() const override { return snapshot_commit_; }
  EngineStatus rollback_to_frame(std::uint64_t frame, WalChecksum checksum) override;
  void set_max_frame(std::uint64_t frame) override { max_frame_ = frame; }
  bool has_uncommitted_frames() const override;
  bool write_tx_open() const override;
  bool holds_write_tx() const override { return holds_writer_lock_; }
  bool other_processes_open() const override { return shared_->index && shared_->index->others_open(); }
  bool commits_unread() const override;

  const std::shared_ptr<WalShared>& shared() const { return shared_; }

 private:
  void end_read_tx_locked();
  // The frame of `page` with its header; its checksum is sealed by seal_frame.
  std::vector<std::uint8_t> encode_frame(const Page& page, std::uint32_t db_size) const;
  // Fills the frame's checksum, chained on from `running`, and returns it.
  WalChecksum seal_frame(std::span<std::uint8_t> frame, WalChecksum running) const;
  // Makes the checksums of the frames from rechecksum_from on chain again. requires: mutex held.
  EngineStatus rechain_checksums();
  // The pages that the frames past commit_frame change first in the generation, where the index keeps a
  // record of what the generation found of them (WalIndex::PagesFound): none elsewhere.
  std::vector<std::uint64_t> pages_first_changed() const;
  // The checksums of what the generation found of `pages` (pages_first_changed): as the pager handed them
  // over (keep_page_found), none for a page past the end of the database file, else read from the file.
  // None when a page cannot be read.
  std::optional<std::vector<std::uint32_t>> pages_found_of(const std::vector<std::uint64_t>& pages);
  void rollback_to_frame_locked(std::uint64_t frame, WalChecksum checksum);
  // Whether another connection holds a snapshot that reads frames of the log. Its frame numbers would
  // name the frames of a restarted log, so the log may start again only when there is none; one that
  // reads the database file alone (mark 0) reads none.
  bool another_log_reader() const;
  // Starts the log again under new salts once every frame is in the database file. requires: mutex held.
  EngineStatus restart_log(CheckpointMode mode);
  // One checkpoint: copies what every snapshot allows, then starts the log again when `mode` asks and
  // nothing needs it (restart_if_unused). Its pages are added to `result`.
  EngineStatus checkpoint_once(DatabaseStorage& db, CheckpointMode mode, bool sync_database, CheckpointResult& result);
  // Whether this checkpoint is a writer's that tries to start the log again: the connection holds the
  // write lock with every frame committed, and the log has reached checkpoint_threshold frames.
  bool owes_restart() const;
  // Whether that writer, having found the log still read, waits for its readers: the log has reached
  // log_cap frames (and twice the length of the last wait in vain, when there was one since it last
  // started again).
  bool must_wait_for_readers() const;
  // Whether that writer's checkpoint may leave the log as it is: a snapshot (of any process) reads the
  // log, so no restart could go through now, and less than a threshold's frames wait to be copied. The
  // copy's syncs are then paid once per threshold, not at every commit, while the restart is tried at
  // each commit that finds no snapshot in the log.
  bool may_leave_log() const;
  // The frames the database file holds of the log, as this process or the index knows. requires: mutex.
  std::uint64_t copied_frames() const;
  // The writer's restart of a log past the cap: copies it whole and starts it again, waiting (up to
  // PeerWait's limit) for the snapshots that read older frames to end; snapshots that begin meanwhile read
  // the file alone. No other commit comes between (the write lock is held). Not waited for: a snapshot
  // this thread holds, which cannot end meanwhile. requires: no mutex held.
  EngineStatus restart_long_log(DatabaseStorage& db, CheckpointMode mode, bool sync_database, CheckpointResult& result);
  // The restart of a checkpoint that copied every frame up to `safe`: done when nothing, in this process
  // or another, still needs the old log. requires: mutex held.
  EngineStatus restart_if_unused(std::uint64_t safe, CheckpointMode mode, CheckpointResult& result);
  // The restart itself, unless another process's snapshot or commit came between. requires: mutex, the
  // writer lock and the checkpoint lock held (of this process and of the index).
  EngineStatus restart_now(CheckpointMode mode, CheckpointResult& result);
  // A writer about to append starts the log again when a checkpoint has copied all of it and nothing
  // reads it, so that the log does not grow without end. requires: mutex and the writer locks held.
  EngineStatus restart_for_writer();
  // The reader slot of a new snapshot at the commit `m`: one marked `m`, a free one marked anew, else the
  // held one with the highest mark below; false when none will do.
  bool choose_slot(std::uint64_t m, int& slot, std::uint32_t& mark);
  // Publishes in the index the oldest frame this process's snapshots read, and whether one of them reads
  // the log. requires: mutex held.
  void publish_oldest();
  // The same when a snapshot at `mark` has just begun, which reads the log when `reads_log` (a mark above
  // 0, or a snapshot that reads the log to learn of new commits before it reads the file alone).
  // requires: mutex held, an index.
  void publish_snapshot(std::uint64_t mark, bool reads_log);
  // Makes the reader slot `slot`, read-locked by choose_slot, this connection's snapshot. requires: mutex
  // held.
  void hold_snapshot(int slot);
  // Whether the snapshot reads the database file alone: its reader slot's mark is 0, so every frame of
  // the commit it ends at (max_frame_) was in the file as it began, no checkpoint copies more while it
  // lasts, and the log may start again under it. A writer reads the log (its own frames; older ones are
  // the file's). requires: mutex held.
  bool reads_file_only() const;
  // begin_read_tx where other processes share the log: the snapshot of the index's last commit, waiting
  // while another process is in the middle of publishing one or of restarting the log; Busy when that
  // lasts past PeerWait's limit. requires: `guard` holds the mutex (given up while it waits).
  EngineResult<LockOutcome> begin_shared_snapshot(std::unique_lock<std::mutex>& guard);
  // Takes over the write lock of a writer whose process ended while it published a commit, and publishes
  // the last commit its log holds. requires: mutex held, no writer in this process.
  EngineStatus recover_commit();
  // Takes the write lock of the index for this process, and with it where the log ends (log_end): a
  // commit that a writer which ended left whole past the published one is published first, so that what
  // an opener may have read as committed no writer writes over. Every route that takes the index's write
  // lock comes here. requires: mutex and the writer lock held.
  EngineResult<LockOutcome> lock_index_writer();

  std::shared_ptr<IoBackend> io_;
  std::uint32_t page_size_;
  std::shared_ptr<WalShared> shared_;
  std::shared_ptr<BufferPool> pool_;
  int read_lock_index_ = -1;
  // The thread that began the snapshot (snapshot_threads counts it).
  std::thread::id snapshot_thread_;
  std::uint64_t max_frame_ = 0;
  std::uint64_t min_frame_ = 0;
  // The log's last commit when this connection's snapshot began.
  std::pair<std::uint64_t, WalChecksum> snapshot_commit_{0, {0, 0}};
  std::uint64_t start_frame_ = 0;
  WalChecksum start_checksum_{0, 0};
  bool holds_writer_lock_ = false;  // between a successful begin_write_tx and end_write_tx
  // The checksums of the pages the write transaction found in the database file, as the pager handed them
  // over (keep_page_found): the first of each page.
  std::unordered_map<std::uint64_t, std::uint32_t> found_;
  // The bytes (header and page) of frames this write transaction wrote over in place while a savepoint
  // needed them, in the order they were written over; and for each frame, its newest record.
  struct FrameUndo {
    std::uint64_t frame = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<FrameUndo> undo_;
  std::unordered_map<std::uint64_t, std::size_t> undo_newest_;
  void forget_undo();
  void index_undo();
};

}  // namespace quorl::core
