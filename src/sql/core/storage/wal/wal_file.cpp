#include "sql/core/storage/wal/wal_file.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "sql/core/io/fault_point.hpp"
#include "sql/core/storage/database_storage.hpp"
#include "sql/core/storage/btree_page_layout.hpp"
#include "sql/core/storage/wal/log_stamp.hpp"
#include "sql/core/storage/wal/pages_found.hpp"
#include "sql/core/storage/wal/peer_wait.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

bool WalRwLock::read_lock() {
  if (state_ == 2) return false;
  state_ = 1;
  ++readers_;
  return true;
}

bool WalRwLock::write_lock() {
  if (state_ != 0) return false;
  state_ = 2;
  return true;
}

void WalRwLock::unlock() {
  if (state_ == 1) {
    MERIDRA_INVARIANT(readers_ > 0, "read lock release without a reader");
    if (--readers_ == 0) state_ = 0;
  } else if (state_ == 2) {
    state_ = 0;
  }
}

bool WalFile::choose_slot(std::uint64_t m, int& slot, std::uint32_t& mark) {
  WalShared& s = *shared_;
  const std::uint32_t m32 = static_cast<std::uint32_t>(m);
  int best = -1;
  std::uint32_t best_mark = 0;
  if (s.read_locks[0].read_mark >= 1 && s.read_locks[0].read_mark <= m32) {
    best = 0;
    best_mark = s.read_locks[0].read_mark;
  }
  for (int i = 1; i < 5; ++i) {
    std::uint32_t mark_i = s.read_locks[i].read_mark;
    if (mark_i != WalRwLock::kNoMark && mark_i <= m32 && (best < 0 || mark_i > best_mark)) {
      best = i;
      best_mark = mark_i;
    }
  }
  if (best < 0 || best_mark < m) {
    for (int i = 0; i < 5; ++i) {
      if (s.read_locks[i].write_lock()) {
        s.read_locks[i].read_mark = m32;
        s.read_locks[i].unlock();
        best = i;
        best_mark = m32;
        break;
      }
    }
    if (best < 0) return false;
  }
  if (!s.read_locks[best].read_lock()) return false;
  slot = best;
  mark = best_mark;
  return true;
}

void WalFile::publish_oldest() {
  WalShared& s = *shared_;
  if (!s.index) return;
  std::optional<std::uint64_t> oldest;
  bool reads_log = false;
  for (const WalRwLock& slot : s.read_locks) {
    if (slot.readers() == 0) continue;
    if (!oldest || slot.read_mark < *oldest) oldest = slot.read_mark;
    reads_log = reads_log || slot.read_mark != 0;
  }
  if (oldest == s.published_oldest && reads_log == s.published_reads_log) return;
  s.published_oldest = oldest;
  s.published_reads_log = reads_log;
  s.index->set_oldest(oldest, reads_log);
}

void WalFile::publish_snapshot(std::uint64_t mark, bool reads_log) {
  WalShared& s = *shared_;
  // The oldest snapshot of the process is the older of this one and the one published; the process reads
  // the log when this one or another does.
  const std::uint64_t oldest = s.published_oldest ? std::min(*s.published_oldest, mark) : mark;
  reads_log = reads_log || s.published_reads_log;
  if (s.published_oldest == oldest && s.published_reads_log == reads_log) return;
  s.published_oldest = oldest;
  s.published_reads_log = reads_log;
  s.index->set_oldest(oldest, reads_log);
}

void WalFile::hold_snapshot(int slot) {
  read_lock_index_ = slot;
  snapshot_thread_ = std::this_thread::get_id();
  ++shared_->snapshot_threads[snapshot_thread_];
}

bool WalFile::reads_file_only() const {
  return read_lock_index_ >= 0 && !holds_writer_lock_ && shared_->read_locks[read_lock_index_].read_mark == 0;
}

EngineResult<LockOutcome> WalFile::begin_read_tx() {
  if (shared_->index && shared_->index->inherited()) return Err{WalIndex::inherited_error()};
  std::unique_lock guard(shared_->mutex);
  // A new snapshot replaces the old one: its reader slot is given back first.
  end_read_tx_locked();
  WalShared& s = *shared_;
  if (!s.index) {
    // A log whose every frame is in the database file is not read: the snapshot reads the file alone.
    const bool whole = s.nbackfills == s.commit_frame;
    int slot = -1;
    std::uint32_t mark = 0;
    if (!(whole && choose_slot(0, slot, mark)) && !choose_slot(s.commit_frame, slot, mark)) return LockOutcome::Busy;
    hold_snapshot(slot);
    max_frame_ = mark == 0 && whole ? s.commit_frame : mark;
  } else {
    MERIDRA_TRY(LockOutcome taken, begin_shared_snapshot(guard));
    if (taken == LockOutcome::Busy) return taken;
  }
  min_frame_ = s.nbackfills + 1;
  snapshot_commit_ = {s.commit_frame, s.commit_checksum};
  return LockOutcome::Ok;
}

namespace {

// How long a snapshot waits for a copy of the log up to its commit before it reads the log instead.
constexpr std::chrono::milliseconds kCopyWaitLimit{200};

}  // namespace

EngineResult<LockOutcome> WalFile::begin_shared_snapshot(std::unique_lock<std::mutex>& guard) {
  WalShared& s = *shared_;
  // The snapshot is published before it is trusted: a checkpoint of another process that began before
  // may be copying past it, or the log may have restarted since the commit was read. Either passes in a
  // moment, unless the process in the middle of it was stopped there: one that ended is taken over at
  // once, one that lives is waited for (PeerWait) until its limit. The same state found again once a wait
  // for it ran out, nothing having moved since, is looked at without waiting: a statement that waited does
  // not wait again for its next snapshot, nor do the next statements, until that process goes on or ends.
  const bool stalled = s.stalled_version == s.index->version();
  PeerWait wait(stalled ? std::chrono::steady_clock::duration::zero() : PeerWait::kLimit);
  // A snapshot that begins while a checkpoint copies the log up to the last commit waits for the copy and
  // reads the file alone: one that read the log instead would keep it from starting again for as long as
  // it lasts. A copy takes a moment; one that takes longer (its process was stopped, or its disk is slow)
  // is not waited for past kCopyWaitLimit: the snapshot then reads the log, which costs the restart its
  // chance, never a read its answer.
  PeerWait copy_wait(kCopyWaitLimit);
  for (int quick_looks = 0;;) {
    // Nothing published since the commit was last seen to be this process's: no need to read it.
    std::uint64_t version = s.index->version();
    std::optional<WalIndex::Commit> commit;
    if (version == s.index_version && s.indexed) {
      commit = s.commit_state();
    } else {
      commit = s.index->read_commit(&version);
    }
    // Whether the state moved on meanwhile (a publication ended, or what an ended process held was taken
    // over): then the next look comes at once.
    bool moved = false;
    if (!commit) {
      MERIDRA_CHECK(recover_commit());
      moved = s.index->version() != version;
    } else {
      // A commit whose every frame the file holds is read from the file alone (mark 0), which lets the log
      // start again under the snapshot. A commit this process has not read yet is read from the log first:
      // until then the snapshot is marked as one that reads the log, so that no restart writes over it.
      const bool known = s.indexed && s.commit_state() == *commit;
      const std::uint64_t copied = s.index->nbackfills();
      const bool whole = copied == commit->frame;
      if (!whole && commit->frame > 0 && s.index->copy_target() == commit->frame &&
          s.copy_stalled_at != commit->frame && !s.index->reap_checkpointer()) {
        if (copy_wait.expired()) {
          // That copy stands still (its process was stopped): this snapshot and the next ones read the log.
          s.copy_stalled_at = commit->frame;
          continue;
        }
        guard.unlock();
        fault_point("snapshot.waiting_for_copy");
        copy_wait.pause();
        guard.lock();
        continue;
      }
      int slot = -1;
      std::uint32_t mark = 0;
      if (!(whole && choose_slot(0, slot, mark)) && !choose_slot(commit->frame, slot, mark)) {
        return LockOutcome::Busy;
      }
      hold_snapshot(slot);
      publish_snapshot(mark, mark != 0 || !known);
      if (s.index->snapshot_safe(mark, copied, commit->salts)) {
        if (!known) {
          if (auto read = read_log_to(s, *commit); !read.ok()) {
            end_read_tx_locked();
            return Err{std::move(read).error()};
          }
          if (mark == 0) publish_oldest();
        }
        s.index_version = version;
        s.stalled_version.reset();
        max_frame_ = mark == 0 && whole ? commit->frame : mark;
        return LockOutcome::Ok;
      }
      end_read_tx_locked();
      moved = s.index->reap_checkpointer();
    }
    if (moved && quick_looks++ < 16) continue;
    if (wait.expired()) {
      s.stalled_version = s.index->version();
      return LockOutcome::Busy;
    }
    guard.unlock();
    fault_point("snapshot.waiting");
    wait.pause();
    guard.lock();
  }
}

EngineStatus WalFile::recover_commit() {
  WalShared& s = *shared_;
  if (!s.writer_lock.write_lock()) return Unit{};  // this process writes: its writer publishes in a moment
  struct Release {
    WalShared& s;
    ~Release() { s.writer_lock.unlock(); }
  } release{s};
  MERIDRA_TRY(LockOutcome locked, lock_index_writer());
  if (locked == LockOutcome::Ok) s.index->unlock_writer();
  return Unit{};
}

void WalFile::end_read_tx_locked() {
  if (read_lock_index_ < 0) return;
  WalShared& s = *shared_;
  s.read_locks[read_lock_index_].unlock();
  read_lock_index_ = -1;
  if (auto held = s.snapshot_threads.find(snapshot_thread_); held != s.snapshot_threads.end() && --held->second == 0) {
    s.snapshot_threads.erase(held);
  }
  // The oldest mark, or whether the process reads the log at all, may have gone with this one.
  publish_oldest();
}

LockOutcome WalFile::end_read_tx() {
  if (read_lock_index_ < 0) return LockOutcome::Ok;
  std::lock_guard guard(shared_->mutex);
  end_read_tx_locked();
  return LockOutcome::Ok;
}

EngineResult<LockOutcome> WalFile::lock_index_writer() {
  WalShared& s = *shared_;
  const WalIndex::Claim claim = s.index->lock_writer();
  if (claim == WalIndex::Claim::Busy) return LockOutcome::Busy;
  // No live writer is behind the frames past the published commit now. Frames that end a commit of their
  // own (its writer ended once they were whole, before or while it published it) make that commit the
  // log's: a process that opened first would read it, and may have read it already. It is published before
  // anything writes over it; any other frames there the next commit writes over.
  const std::optional<WalIndex::Commit> published = s.index->read_commit();
  // With no publication cut short behind it, the one in progress is finished in a moment by the process
  // doing it: the caller finds no commit and answers busy.
  if (!published && claim == WalIndex::Claim::Ok) return LockOutcome::Ok;
  auto end = log_end(*io_, s, published, page_size_);
  if (!end.ok()) {
    s.index->unlock_writer();
    return Err{std::move(end).error()};
  }
  if (!published || !(*end == *published)) s.index->publish_commit(*end);
  return LockOutcome::Ok;
}

EngineResult<LockOutcome> WalFile::begin_write_tx() {
  if (shared_->index && shared_->index->inherited()) return Err{WalIndex::inherited_error()};
  std::lock_guard guard(shared_->mutex);
  WalShared& s = *shared_;
  if (!s.writer_lock.write_lock()) return LockOutcome::Busy;
  if (s.index) {
    auto locked = lock_index_writer();
    if (!locked.ok() || *locked == LockOutcome::Busy) {
      s.writer_lock.unlock();
      return locked;
    }
    // Another process committed since this snapshot began: it is stale, as below.
    const std::optional<WalIndex::Commit> now = s.index->read_commit();
    if (!now || !(*now == s.commit_state())) {
      s.index->unlock_writer();
      s.writer_lock.unlock();
      return LockOutcome::Busy;
    }
  }
  // A writer must work on the newest committed state; an older snapshot would lose commits. One that reads
  // the file alone may be of a log that started again since (its frame numbers are the old log's).
  const bool restarted_since = reads_file_only() && snapshot_commit_ != std::pair{s.commit_frame, s.commit_checksum};
  if (max_frame_ < s.commit_frame || restarted_since) {
    if (s.index) s.index->unlock_writer();
    s.writer_lock.unlock();
    return LockOutcome::Busy;
  }
  holds_writer_lock_ = true;
  if (EngineStatus restarted = restart_for_writer(); !restarted.ok()) {
    if (s.index) s.index->unlock_writer();
    s.writer_lock.unlock();
    holds_writer_lock_ = false;
    return Err{std::move(restarted).error()};
  }
  start_frame_ = s.max_frame;
  start_checksum_ = s.last_checksum;
  s.rechecksum_from = 0;
  forget_undo();
  found_.clear();
  return LockOutcome::Ok;
}

LockOutcome WalFile::end_write_tx() {
  // Only the holder gives the writer lock back: another connection may hold it now.
  if (!holds_writer_lock_) return LockOutcome::Ok;
  std::lock_guard guard(shared_->mutex);
  if (shared_->index) shared_->index->unlock_writer();
  shared_->writer_lock.unlock();
  holds_writer_lock_ = false;
  forget_undo();
  found_.clear();
  return LockOutcome::Ok;
}

EngineResult<std::optional<std::uint64_t>> WalFile::find_frame(std::uint64_t page) {
  std::lock_guard guard(shared_->mutex);
  if (reads_file_only()) return std::optional<std::uint64_t>{};
  auto it = shared_->frame_cache.find(page);
  if (it == shared_->frame_cache.end()) return std::optional<std::uint64_t>{};
  const auto& frames = it->second;
  for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
    if (*f <= max_frame_) return std::optional<std::uint64_t>{*f};
  }
  return std::optional<std::uint64_t>{};
}

EngineStatus WalFile::read_frame(std::uint64_t frame, Page& page, BufferPool& pool) {
  MERIDRA_INVARIANT(frame > 0, "Frame ID must be 1-based");
  page.set_locked();
  auto buffer = pool.get();
  auto r = shared_->file->pread(wal_frame_offset(frame, page_size_) + kWalFrameHeaderSize, buffer->span());
  if (!r.ok()) {
    page.clear_locked();
    return Err{std::move(r).error()};
  }
  std::fill(buffer->data() + *r, buffer->data() + buffer->size(), std::uint8_t{0});
  finish_read_btree_page(page.id, std::move(buffer), page);
  return Unit{};
}

EngineStatus WalFile::read_frame_raw(std::uint64_t frame, std::span<std::uint8_t> dest) {
  MERIDRA_INVARIANT(frame > 0, "Frame ID must be 1-based");
  MERIDRA_INVARIANT(dest.size() <= page_size_, "read_frame_raw: destination longer than a page");
  MERIDRA_TRY(std::size_t n, shared_->file->pread(wal_frame_offset(frame, page_size_) + kWalFrameHeaderSize, dest));
  std::fill(dest.begin() + static_cast<std::ptrdiff_t>(n), dest.end(), std::uint8_t{0});
  return Unit{};
}

std::vector<std::uint8_t> WalFile::encode_frame(const Page& page, std::uint32_t db_size) const {
  const WalHeader& h = shared_->wal_header;
  std::vector<std::uint8_t> frame(kWalFrameHeaderSize + page_size_, 0);
  put_u32(frame.data(), static_cast<std::uint32_t>(page.id));
  put_u32(frame.data() + 4, db_size);
  put_u32(frame.data() + 8, h.salt_1);
  put_u32(frame.data() + 12, h.salt_2);
  auto bytes = page.contents->as_span();
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), page_size_), frame.begin() + kWalFrameHeaderSize);
  return frame;
}

WalChecksum WalFile::seal_frame(std::span<std::uint8_t> frame, WalChecksum running) const {
  const bool be = shared_->wal_header.big_endian_checksum();
  WalChecksum c = wal_checksum(frame.first(8), be, running);
  c = wal_checksum(frame.subspan(kWalFrameHeaderSize, page_size_), be, c);
  put_u32(frame.data() + 16, c.first);
  put_u32(frame.data() + 20, c.second);
  return c;
}

EngineStatus WalFile::write_page_frame(Page& page, std::uint32_t db_size, std::uint64_t keep_through,
                                      std::size_t undo_from) {
  MERIDRA_INVARIANT(page.contents.has_value(), "write_page_frame: page has no contents");
  if (db_size == 0 && holds_writer_lock_) {
    std::lock_guard guard(shared_->mutex);
    WalShared& s = *shared_;
    // Only a frame this transaction wrote can take the page's newer bytes: nothing else reads it. One that
    // a savepoint may return to is kept in the undo record first, once for each savepoint.
    const std::uint64_t floor = std::max(start_frame_, s.commit_frame);
    auto it = s.frame_cache.find(page.id);
    if (it != s.frame_cache.end() && !it->second.empty() && it->second.back() > floor) {
      const std::uint64_t f = it->second.back();
      if (f <= keep_through) {
        const auto kept = undo_newest_.find(f);
        if (kept == undo_newest_.end() || kept->second < undo_from) {
          std::vector<std::uint8_t> old(kWalFrameHeaderSize + page_size_, 0);
          MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(f, page_size_), old));
          if (n < old.size()) return Err{EngineError::corrupt("the log ends inside a frame this writer wrote")};
          undo_newest_[f] = undo_.size();
          undo_.push_back(FrameUndo{f, std::move(old)});
        }
      }
      std::vector<std::uint8_t> frame = encode_frame(page, 0);
      // The checksums from this frame on are made right before the transaction's commit frame chains on
      // from them; until then the frames are this writer's alone, and a crash ends them anyway.
      MERIDRA_TRY(std::size_t n, s.file->pwrite(wal_frame_offset(f, page_size_), frame));
      (void)n;
      page.clear_dirty();
      s.rechecksum_from = s.rechecksum_from == 0 ? f : std::min(s.rechecksum_from, f);
      ++s.frames_rewritten;
      return Unit{};
    }
  }
  return append_frame(page, db_size);
}

EngineStatus WalFile::undo_to(std::size_t mark) {
  std::lock_guard guard(shared_->mutex);
  WalShared& s = *shared_;
  EngineStatus restored = Unit{};
  for (std::size_t i = undo_.size(); i > mark && restored.ok(); --i) {
    const FrameUndo& kept = undo_[i - 1];
    // A frame past the log's end now was appended after the savepoint: it is gone anyway.
    if (kept.frame > s.max_frame) continue;
    auto written = s.file->pwrite(wal_frame_offset(kept.frame, page_size_), kept.bytes);
    if (!written.ok()) restored = Err{std::move(written).error()};
    // Its checksum chains from the frames before it as they were: made right before the commit frame.
    s.rechecksum_from = s.rechecksum_from == 0 ? kept.frame : std::min(s.rechecksum_from, kept.frame);
  }
  undo_.resize(std::min(mark, undo_.size()));
  index_undo();
  return restored;
}

void WalFile::release_undo(std::size_t from, std::uint64_t keep_through) {
  if (from >= undo_.size()) return;
  // The first record of a frame since `from` holds it as the savepoint found it; a frame past the
  // savepoint's end was written after it, and rolling back to it drops that frame anyway.
  std::vector<FrameUndo> kept(std::make_move_iterator(undo_.begin()),
                              std::make_move_iterator(undo_.begin() + static_cast<std::ptrdiff_t>(from)));
  std::unordered_map<std::uint64_t, bool> seen;
  for (std::size_t i = from; i < undo_.size(); ++i) {
    if (undo_[i].frame <= keep_through && seen.emplace(undo_[i].frame, true).second) {
      kept.push_back(std::move(undo_[i]));
    }
  }
  undo_ = std::move(kept);
  index_undo();
}

void WalFile::forget_undo() {
  undo_.clear();
  undo_newest_.clear();
}

void WalFile::index_undo() {
  undo_newest_.clear();
  for (std::size_t i = 0; i < undo_.size(); ++i) undo_newest_[undo_[i].frame] = i;
}

EngineStatus WalFile::rechain_checksums() {
  WalShared& s = *shared_;
  if (s.rechecksum_from == 0) return Unit{};
  const std::uint64_t from = s.rechecksum_from;
  WalChecksum running{s.wal_header.checksum_1, s.wal_header.checksum_2};
  std::vector<std::uint8_t> frame(kWalFrameHeaderSize + page_size_, 0);
  if (from > 1) {
    // Every frame before the first one written over carries its right checksum.
    MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(from - 1, page_size_), std::span(frame).first(24)));
    if (n < kWalFrameHeaderSize) return Err{EngineError::corrupt("the log ends inside a frame this writer wrote")};
    running = {get_u32(frame.data() + 16), get_u32(frame.data() + 20)};
  }
  for (std::uint64_t f = from; f <= s.max_frame; ++f) {
    MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(f, page_size_), frame));
    if (n < frame.size()) return Err{EngineError::corrupt("the log ends inside a frame this writer wrote")};
    running = seal_frame(frame, running);
    MERIDRA_TRY(std::size_t w, s.file->pwrite(wal_frame_offset(f, page_size_) + 16, std::span(frame).subspan(16, 8)));
    (void)w;
  }
  s.last_checksum = running;
  s.rechecksum_from = 0;
  return Unit{};
}

EngineStatus WalFile::append_frame(Page& page, std::uint32_t db_size) {
  MERIDRA_INVARIANT(page.contents.has_value(), "append_frame: page has no contents");
  std::lock_guard guard(shared_->mutex);
  WalShared& s = *shared_;
  if (!s.header_written) {
    MERIDRA_CHECK(write_wal_header(*s.file, s.wal_header));
    s.header_written = true;
  }
  // A commit frame chains on from every frame before it.
  if (db_size != 0) MERIDRA_CHECK(rechain_checksums());
  const std::uint64_t f = s.max_frame + 1;
  std::vector<std::uint8_t> frame = encode_frame(page, db_size);
  const WalChecksum c = seal_frame(frame, s.last_checksum);
  MERIDRA_TRY(std::size_t n, s.file->pwrite(wal_frame_offset(f, page_size_), frame));
  (void)n;
  page.clear_dirty();
  s.last_checksum = c;
  s.max_frame = f;
  auto [it, inserted] = s.frame_cache.try_emplace(page.id);
  if (inserted) s.pages_in_frames.push_back(page.id);
  it->second.push_back(f);
  s.uncommitted_pages.push_back(page.id);
  // The appender always sees its own frames.
  max_frame_ = f;
  return Unit{};
}

std::vector<std::uint64_t> WalFile::pages_first_changed() const {
  std::lock_guard guard(shared_->mutex);
  const WalShared& s = *shared_;
  std::vector<std::uint64_t> pages;
  if (!s.index || !holds_writer_lock_ || !s.database) return pages;
  std::unordered_set<std::uint64_t> seen;
  for (std::uint64_t page : s.uncommitted_pages) {
    if (!s.in_generation.count(page) && seen.insert(page).second) pages.push_back(page);
  }
  return pages;
}

void WalFile::keep_page_found(std::uint64_t page, std::span<const std::uint8_t> bytes) {
  if (!holds_writer_lock_ || found_.count(page)) return;
  {
    std::lock_guard guard(shared_->mutex);
    const WalShared& s = *shared_;
    // A page the log holds (committed in the generation, or written by this transaction) is not the file's
    // as the pager holds it; nor does a generation's later commit of a page need what the file held.
    if (!s.index || !s.database || s.in_generation.count(page) || s.frame_cache.count(page)) return;
  }
  found_.emplace(page, page_found_checksum(page, bytes));
}

std::optional<std::vector<std::uint32_t>> WalFile::pages_found_of(const std::vector<std::uint64_t>& pages) {
  std::vector<std::uint32_t> found;
  found.reserve(pages.size());
  std::optional<std::uint64_t> file_size;
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t page : pages) {
    if (auto kept = found_.find(page); kept != found_.end()) {
      found.push_back(kept->second);
      continue;
    }
    // A page the pager did not read in this transaction (kept from an earlier one, taken off the free list
    // or made new): the file holds what it held as the generation began, or nothing.
    if (!file_size) {
      auto size = shared_->database->size();
      if (!size.ok()) return std::nullopt;
      file_size = *size;
    }
    if ((page - 1) * std::uint64_t{page_size_} >= *file_size) {
      found.push_back(kNothingFound);
      continue;
    }
    bytes.assign(page_size_, 0);
    if (!shared_->database->read_page(page, bytes).ok()) return std::nullopt;
    found.push_back(page_found_checksum(page, bytes));
  }
  return found;
}

void WalFile::publish_commit(const DatabaseHeaderFields* header) {
  // What the generation found of the pages this commit changes first is taken before the commit is
  // published (no checkpoint copies them until then), outside the mutex: only this writer changes them.
  // A page that cannot be read leaves the record where it was: it vouches for no page of this commit.
  const std::optional<std::vector<std::uint32_t>> found = pages_found_of(pages_first_changed());
  found_.clear();
  std::lock_guard guard(shared_->mutex);
  WalShared& s = *shared_;
  if (s.index && holds_writer_lock_ && s.database && found) {
    const WalIndex::Commit after{s.commit_state().salts, s.max_frame, s.last_checksum, 0};
    (void)s.index->add_pages_found(s.commit_state(), s.generation_pages.size(), after, *found);
  }
  s.add_to_generation(s.uncommitted_pages, s.max_frame);
  s.uncommitted_pages.clear();
  s.commit_frame = s.max_frame;
  s.commit_checksum = s.last_checksum;
  if (header) s.commit_db_size = header->database_size;
  if (header && s.committed_header) {
    std::lock_guard header_guard(s.committed_header->lock);
    static_cast<DatabaseHeaderFields&>(*s.committed_header) = *header;
  }
  if (s.index && holds_writer_lock_) s.index_version = s.index->publish_commit(s.commit_state());
}

EngineResult<std::optional<std::uint32_t>> WalFile::first_commit_stamp() {
  std::uint64_t salts = 0;
  {
    std::lock_guard guard(shared_->mutex);
    const WalShared& s = *shared_;
    // A file that no other process can reach (in memory) has no log to tell apart.
    if (!s.index || !holds_writer_lock_ || s.commit_frame != 0 || !s.database) return std::optional<std::uint32_t>{};
    salts = s.commit_state().salts;
  }
  // The log holds no commit, and none can come but this writer's: the file is the whole state the
  // generation begins on, which no checkpoint changes meanwhile.
  WalShared& s = *shared_;
  std::vector<std::uint8_t> page1(page_size_, 0);
  MERIDRA_CHECK(s.database->read_page(1, page1));
  std::uint32_t base = stamp_of_page1(page1);
  if (!stamped_by_this_build(base)) {
    // Another file may carry the same stamp (every file of an earlier build, or of another program, may):
    // this one gets its own before any log names it.
    MERIDRA_TRY(std::uint64_t r, io_->generate_random_number());
    base = new_file_stamp(r);
    set_stamp_of_page1(page1, base);
    MERIDRA_CHECK(s.database->write_page(1, page1));
    MERIDRA_CHECK(s.database->sync());
  }
  return std::optional<std::uint32_t>{generation_stamp(base, salts)};
}

bool WalFile::snapshot_header(DatabaseHeader& out) {
  std::lock_guard guard(shared_->mutex);
  const WalShared& s = *shared_;
  if (!s.committed_header || read_lock_index_ < 0 || max_frame_ < s.commit_frame) return false;
  if (snapshot_commit_ != std::pair{s.commit_frame, s.commit_checksum}) return false;
  copy_header_fields(out, *s.committed_header);
  return true;
}

bool WalFile::should_checkpoint() const {
  std::lock_guard guard(shared_->mutex);
  return shared_->max_frame >= checkpoint_threshold(page_size_);
}

std::uint64_t WalFile::max_frame_in_wal() const {
  std::lock_guard guard(shared_->mutex);
  return shared_->max_frame;
}

std::pair<std::uint64_t, WalChecksum> WalFile::max_frame() const {
  std::lock_guard guard(shared_->mutex);
  return {shared_->max_frame, shared_->last_checksum};
}

std::pair<std::uint64_t, WalChecksum> WalFile::last_commit() const {
  std::lock_guard guard(shared_->mutex);
  return {shared_->commit_frame, shared_->commit_checksum};
}

bool WalFile::has_uncommitted_frames() const {
  std::lock_guard guard(shared_->mutex);
  return shared_->max_frame > shared_->commit_frame;
}

bool WalFile::commits_unread() const {
  std::lock_guard guard(shared_->mutex);
  const WalShared& s = *shared_;
  return s.index && (!s.indexed || s.index->version() != s.index_version);
}

bool WalFile::write_tx_open() const {
  std::lock_guard guard(shared_->mutex);
  return shared_->writer_lock.state() == 2;
}

void WalFile::rollback() {
  // A reader wrote nothing, and the start marks are those of this connection's last write transaction,
  // long committed: rolling back to them would drop that transaction's frames.
  if (!holds_writer_lock_) return;
  std::lock_guard guard(shared_->mutex);
  rollback_to_frame_locked(start_frame_, start_checksum_);
  forget_undo();
}

EngineStatus WalFile::rollback_to_frame(std::uint64_t frame, WalChecksum checksum) {
  std::lock_guard guard(shared_->mutex);
  rollback_to_frame_locked(frame, checksum);
  return Unit{};
}

void WalFile::rollback_to_frame_locked(std::uint64_t frame, WalChecksum checksum) {
  WalShared& s = *shared_;
  for (auto it = s.frame_cache.begin(); it != s.frame_cache.end();) {
    auto& v = it->second;
    v.erase(std::upper_bound(v.begin(), v.end(), frame), v.end());
    it = v.empty() ? s.frame_cache.erase(it) : std::next(it);
  }
  std::erase_if(s.pages_in_frames, [&](std::uint64_t p) { return !s.frame_cache.count(p); });
  const std::uint64_t kept = frame > s.commit_frame ? frame - s.commit_frame : 0;
  s.uncommitted_pages.resize(std::min<std::size_t>(kept, s.uncommitted_pages.size()));
  s.max_frame = frame;
  s.last_checksum = checksum;
  // Frames written over after `frame` are gone; one written over at or before it still needs its chain
  // (and `checksum`, taken while it did, is made right with it).
  if (s.rechecksum_from > frame) s.rechecksum_from = 0;
  if (s.commit_frame > frame) {
    s.commit_frame = frame;
    s.commit_checksum = checksum;
  }
  max_frame_ = std::min(max_frame_, frame);
}

}  // namespace quorl::core
