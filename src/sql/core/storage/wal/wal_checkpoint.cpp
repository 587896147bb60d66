// The checkpoint: copies the newest frame of each page that every snapshot (of every process) may see
// into the database file, and starts the log again once nothing needs the old one.
#include <algorithm>
#include <set>
#include <thread>

#include "sql/core/io/fault_point.hpp"
#include "sql/core/storage/wal/log_stamp.hpp"
#include "sql/core/storage/wal/peer_wait.hpp"
#include "sql/core/storage/wal/wal_file.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

// Gives the index's checkpointer lock back when the scope ends (a log without an index holds none).
struct CheckpointerUnlock {
  WalIndex* index;
  ~CheckpointerUnlock() {
    if (index) index->unlock_checkpointer();
  }
};

// Gives the database file's page 1 the stamp `stamp` (its bytes otherwise as they are), synced when asked.
EngineStatus stamp_database(DatabaseStorage& db, std::uint32_t stamp, bool sync_database, std::uint32_t page_size) {
  std::vector<std::uint8_t> page1(page_size, 0);
  MERIDRA_CHECK(db.read_page(1, page1));
  set_stamp_of_page1(page1, stamp);
  MERIDRA_CHECK(db.write_page(1, page1));
  return sync_database ? db.sync() : EngineStatus{Unit{}};
}

}  // namespace

bool WalFile::another_log_reader() const {
  std::uint32_t readers = 0;
  for (const WalRwLock& slot : shared_->read_locks) {
    if (slot.read_mark != 0) readers += slot.readers();
  }
  const bool own = read_lock_index_ >= 0 && shared_->read_locks[read_lock_index_].read_mark != 0;
  return readers > (own ? 1u : 0u);
}

EngineStatus WalFile::restart_log(CheckpointMode mode) {
  WalShared& s = *shared_;
  s.frame_cache.clear();
  s.pages_in_frames.clear();
  s.forget_generation();
  s.max_frame = s.commit_frame = s.nbackfills = 0;
  s.restart_stalled_at = 0;
  max_frame_ = 0;
  // Marks name frames of the old log: a slot nobody holds is free again, and the snapshots held (this
  // connection's own, which the checkpoint may run inside, and those that read the file alone) read the
  // database file alone.
  for (WalRwLock& slot : s.read_locks) slot.read_mark = slot.readers() > 0 ? 0 : WalRwLock::kNoMark;
  WalHeader& h = s.wal_header;
  h.checkpoint_seq += 1;
  h.salt_1 += 1;
  MERIDRA_TRY(std::uint64_t r, io_->generate_random_number());
  h.salt_2 = static_cast<std::uint32_t>(r);
  seal_wal_header(h);
  s.last_checksum = s.commit_checksum = {h.checksum_1, h.checksum_2};
  if (read_lock_index_ >= 0) snapshot_commit_ = {0, s.commit_checksum};
  s.header_written = false;
  if (mode == CheckpointMode::Truncate) {
    MERIDRA_CHECK(s.file->truncate(0));
    fault_point("restart.truncated");
  }
  MERIDRA_CHECK(write_wal_header(*s.file, h));
  s.header_written = true;
  fault_point("restart.written");
  return Unit{};
}

EngineStatus WalFile::restart_if_unused(std::uint64_t safe, CheckpointMode mode, CheckpointResult& result) {
  WalShared& s = *shared_;
  // Every frame is in the database file, none is being appended (a writer holds a reader slot and the
  // writer lock), and no other snapshot names a frame.
  const bool writer_elsewhere = s.writer_lock.state() == 2 && !holds_writer_lock_;
  if (s.max_frame != safe || s.commit_frame != safe || another_log_reader() || writer_elsewhere) return Unit{};
  // Another process may be writing or reading the log: its write lock is needed, and no snapshot of any
  // process may read frames of the log.
  bool took_writer = false;
  if (s.index && !holds_writer_lock_) {
    if (!s.writer_lock.write_lock()) return Unit{};
    auto locked = lock_index_writer();
    if (!locked.ok() || *locked == LockOutcome::Busy) {
      s.writer_lock.unlock();
      return locked.ok() ? EngineStatus{Unit{}} : Err{std::move(locked).error()};
    }
    took_writer = true;
  }
  struct Release {
    WalShared& s;
    bool took;
    ~Release() {
      if (!took) return;
      s.index->unlock_writer();
      s.writer_lock.unlock();
    }
  } release{s, took_writer};
  return restart_now(mode, result);
}

EngineStatus WalFile::restart_now(CheckpointMode mode, CheckpointResult& result) {
  WalShared& s = *shared_;
  if (s.index) {
    const std::optional<WalIndex::Commit> now = s.index->read_commit();
    if (!now || !(*now == s.commit_state())) return Unit{};
    if (!s.index->claim_restart()) return Unit{};
    s.index->begin_change();
  }
  fault_point("restart.claimed");
  const std::pair<std::uint64_t, WalChecksum> before{s.commit_frame, s.commit_checksum};
  EngineStatus restarted = restart_log(mode);
  publish_oldest();
  // The new log is published even when writing its header failed: the salts in memory are the new ones
  // (a process that reads the log then finds it damaged instead of trusting the old frames).
  if (s.index) s.index_version = s.index->end_restart(s.commit_state());
  MERIDRA_CHECK(restarted);
  result.restart.emplace(before, std::pair<std::uint64_t, WalChecksum>{s.commit_frame, s.commit_checksum});
  return Unit{};
}

EngineStatus WalFile::restart_for_writer() {
  WalShared& s = *shared_;
  // Only a log whose every frame is in the database file, read by no other snapshot, starts again.
  if (s.commit_frame == 0 || s.max_frame != s.commit_frame || another_log_reader()) return Unit{};
  const std::uint64_t backfilled = s.index ? s.index->nbackfills() : s.nbackfills;
  if (backfilled < s.commit_frame) return Unit{};
  // No checkpoint may read the old frames while new ones take their place; one running now (in this
  // process or another) keeps the log as it is. Tries only: a writer never waits for a checkpoint.
  std::unique_lock checkpointing(s.checkpoint_mutex, std::try_to_lock);
  if (!checkpointing.owns_lock()) return Unit{};
  if (s.index && !s.index->lock_checkpointer()) return Unit{};
  const CheckpointerUnlock unlock{s.index.get()};
  CheckpointResult unused;
  // A new header that could not be written is written before the first frame that follows it (so the
  // error, if it lasts, is that append's): the writer goes on either way.
  (void)restart_now(CheckpointMode::Passive, unused);
  return Unit{};
}

EngineResult<CheckpointResult> WalFile::checkpoint(DatabaseStorage& db, CheckpointMode mode, bool sync_database) {
  CheckpointResult result;
  // A writer's checkpoint of a long log (the one after its commit) tries to start it again before the
  // write lock goes, without waiting: a passive one would leave that to the next writer, which finds it
  // copied whole only where this one got that far.
  const bool owed = owes_restart();
  const bool restarting = mode == CheckpointMode::Restart || mode == CheckpointMode::Truncate;
  if (owed && !restarting && may_leave_log()) {
    std::lock_guard guard(shared_->mutex);
    result.num_wal_frames = shared_->max_frame;
    result.num_checkpointed_frames = copied_frames();
    return result;
  }
  if (owed && !restarting) mode = CheckpointMode::Restart;
  MERIDRA_CHECK(checkpoint_once(db, mode, sync_database, result));
  // The restart that took the write lock may have found a commit past the published one (its writer ended
  // before it published it) and published it in its place: copied too, it lets the log start again.
  if ((owed || restarting) && !result.restart && commits_unread()) {
    MERIDRA_CHECK(checkpoint_once(db, mode, sync_database, result));
  }
  // Only a log past the cap makes its writer wait for the snapshots that keep it: below it, readers that
  // follow each other closely cost the writer nothing, and the first commit that finds none of them in
  // the log starts it again.
  if (owed && !result.restart && must_wait_for_readers()) {
    MERIDRA_CHECK(restart_long_log(db, mode, sync_database, result));
  }
  return result;
}

std::uint64_t WalFile::checkpoint_threshold(std::uint32_t page_size) {
  return std::clamp<std::uint64_t>(kThresholdBytes / (page_size + kWalFrameHeaderSize), 1, kCheckpointThreshold);
}

bool WalFile::owes_restart() const {
  std::lock_guard guard(shared_->mutex);
  const WalShared& s = *shared_;
  return holds_writer_lock_ && s.max_frame == s.commit_frame && s.max_frame >= checkpoint_threshold(page_size_);
}

bool WalFile::must_wait_for_readers() const {
  std::lock_guard guard(shared_->mutex);
  const WalShared& s = *shared_;
  return s.max_frame >= log_cap(page_size_) && s.max_frame >= 2 * s.restart_stalled_at;
}

std::uint64_t WalFile::copied_frames() const {
  const WalShared& s = *shared_;
  return s.index ? std::max(s.nbackfills, s.index->nbackfills()) : s.nbackfills;
}

bool WalFile::may_leave_log() const {
  if (must_wait_for_readers()) return false;
  std::lock_guard guard(shared_->mutex);
  const WalShared& s = *shared_;
  const std::uint64_t copied = std::min(copied_frames(), s.commit_frame);
  if (s.commit_frame - copied >= checkpoint_threshold(page_size_)) return false;
  return another_log_reader() || (s.index && s.index->log_read_elsewhere());
}

EngineStatus WalFile::restart_long_log(DatabaseStorage& db, CheckpointMode mode, bool sync_database,
                                       CheckpointResult& result) {
  WalShared& s = *shared_;
  {
    // A snapshot of this thread (another connection's, read between the steps of a statement) ends only
    // once this returns: nothing to wait for.
    std::lock_guard guard(s.mutex);
    const auto held = s.snapshot_threads.find(std::this_thread::get_id());
    const std::uint32_t own = read_lock_index_ >= 0 && snapshot_thread_ == std::this_thread::get_id() ? 1 : 0;
    if (held != s.snapshot_threads.end() && held->second > own) {
      s.restart_stalled_at = s.max_frame;
      return Unit{};
    }
  }
  // Each look copies what the snapshots now allow and starts the log again once none reads it. No commit
  // comes between, so the snapshots that begin meanwhile are at the last commit: once it is copied, they
  // read the file alone. Nothing is held while it waits but the write lock, which opens and closes do
  // not need.
  PeerWait wait;
  for (;;) {
    if (wait.expired()) {
      // A snapshot that reads the log outlasts the wait: the log grows while it lasts, and the next writers
      // wait again only once it has doubled.
      std::lock_guard guard(s.mutex);
      s.restart_stalled_at = s.max_frame;
      return Unit{};
    }
    fault_point("restart.waiting");
    wait.pause();
    MERIDRA_CHECK(checkpoint_once(db, mode, sync_database, result));
    if (result.restart) return Unit{};
  }
}

EngineStatus WalFile::checkpoint_once(DatabaseStorage& db, CheckpointMode mode, bool sync_database,
                                      CheckpointResult& result) {
  WalShared& s = *shared_;
  std::lock_guard checkpointing(s.checkpoint_mutex);
  // One process checkpoints at a time; another's checkpoint leaves nothing for this one to do.
  if (s.index && !s.index->lock_checkpointer()) {
    std::lock_guard guard(s.mutex);
    result.num_wal_frames = s.max_frame;
    result.num_checkpointed_frames = copied_frames();
    return Unit{};
  }
  const CheckpointerUnlock unlock{s.index.get()};
  // The plan: for each page, its newest frame that every snapshot may see, unless it is already in the
  // database file. Frames up to `safe` are never written over while they are being copied: the log
  // restarts only here, and appends and rollbacks touch frames past the last commit only.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> plan;  // (page, frame)
  std::uint64_t safe = 0;
  std::uint64_t salts = 0;
  bool whole = false;  // the copy reaches the log's last commit
  {
    std::lock_guard guard(s.mutex);
    if (s.index && s.max_frame == s.commit_frame) {
      // The plan names the frames other processes committed too.
      if (std::optional<WalIndex::Commit> now = s.index->read_commit();
          now && (!(*now == s.commit_state()) || !s.indexed)) {
        MERIDRA_CHECK(read_log_to(s, *now));
      }
    }
    const std::uint64_t min_frame = s.nbackfills + 1;
    safe = s.commit_frame;
    for (int i = 0; i < 5; ++i) {
      WalRwLock& slot = s.read_locks[i];
      if (slot.read_mark != WalRwLock::kNoMark && slot.read_mark < safe) {
        if (slot.write_lock()) {
          slot.read_mark = i == 0 ? static_cast<std::uint32_t>(safe) : WalRwLock::kNoMark;
          slot.unlock();
        } else {
          // A snapshot that reads the file alone keeps the file as it is: the copy stops at what it
          // holds, and a restart goes through all the same when that is the whole log.
          safe = slot.read_mark == 0 ? std::min(safe, s.nbackfills) : slot.read_mark;
        }
      }
    }
    if (s.index) safe = s.index->claim_backfill(safe);
    whole = safe == s.commit_frame;
    salts = s.commit_state().salts;
    std::set<std::uint64_t> planned;
    for (std::uint64_t page : s.pages_in_frames) {
      if (!planned.insert(page).second) continue;
      auto it = s.frame_cache.find(page);
      MERIDRA_INVARIANT(it != s.frame_cache.end(), "page must be in frame cache if it's in list");
      for (auto f = it->second.rbegin(); f != it->second.rend(); ++f) {
        if (*f >= min_frame && *f <= safe) {
          plan.emplace_back(page, *f);
          break;
        }
      }
    }
    // Page 1 goes last: see below.
    std::stable_partition(plan.begin(), plan.end(), [](const auto& step) { return step.first != 1; });
  }
  // The file is stamped as being copied up to `safe` before the first page changes, and as holding the log
  // whole to it once every page is in it (synced): a file copied part-way, or with pages torn by a power
  // cut in the middle, never carries the stamp of a whole copy, which the next log generation begins on
  // (log_stamp.hpp). Each stamp and the pages are synced in turn, so that a power cut leaves no state named
  // as another: the stamp the file had (which other copies of it may carry, and logs begin on) never
  // stands over copied pages, nor the stamp of a whole copy over missing ones. The last stamp must be on
  // disk before the log's frames are given up (a restart, or the last close) and a next generation begins
  // on it, which only a copy of the whole log allows: a copy of part of it leaves its last stamp to the
  // next copy's first, which comes before any page changes again. A file that no other process can reach
  // (in memory) has no log to tell apart.
  const bool stamped = s.index != nullptr && !plan.empty();
  auto buffer = pool_->get();
  EngineStatus copied = stamped ? stamp_database(db, copying_stamp(salts, safe), sync_database, page_size_) : Unit{};
  for (auto [page, frame] : plan) {
    if (!copied.ok()) break;
    auto n = s.file->pread(wal_frame_offset(frame, page_size_) + kWalFrameHeaderSize, buffer->span());
    if (!n.ok()) {
      copied = Err{std::move(n).error()};
      break;
    }
    std::fill(buffer->data() + *n, buffer->data() + buffer->size(), std::uint8_t{0});
    if (page == 1 && stamped) set_stamp_of_page1(buffer->span(), copying_stamp(salts, safe));
    copied = db.write_page(page, buffer->span());
    if (!copied.ok()) break;
    result.checkpointed_pages.push_back(page);
    fault_point("checkpoint.copying");
  }
  // On disk before the copy counts: the log may start again over the frames once it does.
  if (copied.ok() && sync_database && !plan.empty()) copied = db.sync();
  if (copied.ok() && stamped) {
    copied = stamp_database(db, copied_stamp(salts, safe), sync_database && whole, page_size_);
  }
  fault_point("checkpoint.copied");
  std::lock_guard guard(s.mutex);
  if (!copied.ok()) {
    // Frames not yet copied stay in the log; the announced copy is over.
    if (s.index) s.index->end_backfill(0);
    return Err{std::move(copied).error()};
  }
  if (s.index) s.index->end_backfill(safe);
  result.num_wal_frames = s.max_frame;
  result.num_checkpointed_frames = safe;
  // A passive or full checkpoint leaves the log as it is: the next writer starts it again (it holds the
  // write lock anyway). Only a restarting or truncating one takes the write lock to do it now.
  if (mode == CheckpointMode::Restart || mode == CheckpointMode::Truncate) {
    MERIDRA_CHECK(restart_if_unused(safe, mode, result));
  }
  if (!result.restart) {
    s.nbackfills = std::max(s.nbackfills, safe);
    if (safe > 0) {
      for (auto it = s.frame_cache.begin(); it != s.frame_cache.end();) {
        auto& v = it->second;
        v.erase(v.begin(), std::upper_bound(v.begin(), v.end(), safe));
        it = v.empty() ? s.frame_cache.erase(it) : std::next(it);
      }
      std::erase_if(s.pages_in_frames, [&](std::uint64_t p) { return !s.frame_cache.count(p); });
    }
  }
  return Unit{};
}

}  // namespace quorl::core
