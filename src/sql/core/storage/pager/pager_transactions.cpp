// The pager's side of transactions: log read snapshots, commit into the log, rollback, savepoints
// and checkpoints.
#include <algorithm>

#include "sql/core/io/fault_point.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;


EngineResult<LockOutcome> Pager::begin_read_tx() {
  fault_point("snapshot.beginning");
  MERIDRA_TRY(LockOutcome outcome, wal_->begin_read_tx());
  if (outcome == LockOutcome::Busy) return outcome;
  ++snapshots_begun_;
  const auto commit = wal_->snapshot_commit();
  // The snapshot ends at the last commit unless every reader slot was held at an older mark.
  const bool latest = wal_->get_max_frame() == commit.first;
  // Nothing was committed since this connection last read or committed: its cached pages are those
  // this snapshot would read, and its header is current.
  if (latest && seen_commit_ == commit) return LockOutcome::Ok;
  // The header is the one of the commit the snapshot ends at. Another connection's open write
  // transaction keeps its size, free list and schema version in its own header until it commits.
  if (auto r = load_header_of_snapshot(); !r.ok()) {
    wal_->end_read_tx();
    return Err{std::move(r).error()};
  }
  ++header_loads_;
  if (auto r = clear_page_cache(); !r.ok()) {
    wal_->end_read_tx();
    return Err{std::move(r).error()};
  }
  if (latest) {
    seen_commit_ = commit;
  } else {
    seen_commit_.reset();
  }
  return LockOutcome::Ok;
}

EngineResult<LockOutcome> Pager::begin_write_tx() {
  MERIDRA_TRY(LockOutcome outcome, wal_->begin_write_tx());
  if (outcome == LockOutcome::Ok) write_tx_ = ++write_txs_;
  return outcome;
}

EngineStatus Pager::append_pages(const std::vector<PageRef>& pages, bool commit) {
  const std::uint32_t db_size = header_->database_size;
  // The frames up to the newest savepoint's hold the state it returns to: written over, they are kept in
  // the log's undo record first.
  const std::uint64_t keep_through = savepoints_.empty() ? 0 : savepoints_.back().wal_max_frame;
  const std::size_t undo_from = savepoints_.empty() ? 0 : savepoints_.back().undo_mark;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Only the last frame of a commit carries the database size: it marks the transaction complete.
    bool last = commit && i + 1 == pages.size();
    MERIDRA_CHECK(wal_->write_page_frame(*pages[i], last ? db_size : 0, keep_through, undo_from));
    dirty_pages_.erase(pages[i]->id);
  }
  return Unit{};
}

EngineResult<std::vector<PageRef>> Pager::collect_dirty_pages() {
  std::vector<PageRef> pages;
  pages.reserve(dirty_pages_.size());
  for (std::uint64_t n : dirty_pages_) {
    auto page = page_cache_->get({n});
    if (!page) {
      return Err{EngineError::internal("cacheflush: page " + std::to_string(n) +
                                       " is in the dirty set but not in the page cache")};
    }
    if (!(*page)->contents) {
      return Err{EngineError::internal("cacheflush: dirty page " + std::to_string(n) + " has no contents loaded")};
    }
    pages.push_back(*page);
  }
  return pages;
}

EngineStatus Pager::write_pending_frames(const std::vector<PageRef>& pages) {
  MERIDRA_CHECK(append_pages(pages, false));
  wal_->set_max_frame(wal_->max_frame_in_wal());
  return Unit{};
}

EngineResult<bool> Pager::spill_dirty_pages() {
  // A quarter of the cache at a time: enough that spills are rare, few enough that the pages in
  // use stay cached (and dirty) instead of going to the log again and again.
  std::vector<PageRef> pages = page_cache_->unpinned_dirty_pages(std::max<std::size_t>(1, page_cache_->capacity() / 4));
  if (pages.empty()) return false;
  MERIDRA_CHECK(write_pending_frames(pages));
  spilled_pages_ += pages.size();
  fault_point("commit.spilled");
  return true;
}

EngineResult<PagerCommitResult> Pager::commit_tx(bool keep_reading) {
  // The records this engine writes use the serial types of integers 0 and 1 and its indexes keep DESC
  // order, which the file format allows from schema format 4: a file of an older format (or of none yet)
  // takes format 4 with its first change. Its changes go to the write-ahead log, which a reader looks
  // for only when the file format versions say so (2, where the rollback journal's are 1): a file that
  // came in rollback-journal mode takes the log's versions with its first change too.
  if (!dirty_pages_.empty() || wal_->has_uncommitted_frames()) {
    bool raise = false;
    {
      std::lock_guard<std::mutex> lock(header_->lock);
      raise = header_->schema_format < kSchemaFormat || header_->write_version < kLogModeFileVersion ||
              header_->read_version < kLogModeFileVersion;
      header_->schema_format = std::max(header_->schema_format, kSchemaFormat);
      header_->write_version = std::max(header_->write_version, kLogModeFileVersion);
      header_->read_version = std::max(header_->read_version, kLogModeFileVersion);
    }
    if (raise) MERIDRA_CHECK(write_database_header());
  }
  if (dirty_pages_.empty() && wal_->has_uncommitted_frames()) {
    // Frames written by savepoints or spills still need a commit frame; page 1 carries it.
    MERIDRA_TRY(PageRef page1, read_page(1));
    page1->set_dirty();
    add_dirty(1);
  }
  if (!dirty_pages_.empty()) {
    // The first commit of a log generation names, in page 1, the file state the log begins on.
    MERIDRA_TRY(const std::optional<std::uint32_t> next, wal_->first_commit_stamp());
    if (next) {
      {
        std::lock_guard<std::mutex> lock(header_->lock);
        header_->change_counter = *next;
      }
      MERIDRA_CHECK(write_database_header());
    }
  }
  if (dirty_pages_.count(1)) {
    // Page 1 goes out with a header whose version-valid-for number vouches for its page count, also when
    // the transaction wrote none of the header's fields (the page carries the commit, or a b-tree cell)
    // and the file came with a stale one.
    bool stale = false;
    {
      std::lock_guard<std::mutex> lock(header_->lock);
      stale = header_->version_valid_for != header_->change_counter;
    }
    if (stale) MERIDRA_CHECK(write_database_header());
  }
  MERIDRA_TRY(std::vector<PageRef> pages, collect_dirty_pages());
  MERIDRA_CHECK(append_pages(pages, true));
  fault_point("commit.appended");
  // The frames, commit mark and all, may be on disk once handed to the file, but no snapshot sees them
  // before they are synced: a failed sync reports the commit as failed, and the rollback that follows
  // drops the frames, which the next commit writes over from the last commit on (its checksums chain
  // from there, so a recovery never links the old frames behind it). A crash before that may leave them
  // whole on disk, and the next open then counts them as committed: an I/O error at commit leaves the
  // outcome open, it does not say that nothing was written.
  if (synchronous_) MERIDRA_CHECK(wal_->sync());
  fault_point("commit.synced");
  wal_->publish_commit(header_.get());
  if (!wal_->publishes_header()) copy_header_fields(*committed_, *header_);
  // Committed. The snapshot this transaction read from is over: held, it would keep the checkpoint
  // from copying the frames just written, and the log would only ever grow.
  wal_->end_read_tx();
  savepoints_.clear();
  auto result = checkpoint_after_commit();
  // Every cached page now holds what this commit left (a checkpoint moves the same bytes into the
  // database file), so the cache stays for the next transaction. No other commit can come between:
  // this connection still holds the write lock.
  seen_commit_ = wal_->last_commit();
  // Taken under the write lock, the snapshot ends at this commit: the statements still reading go on
  // from it, the state their connection made, with nothing of another's mixed in. It keeps the cache.
  if (keep_reading) {
    const std::uint64_t begun = snapshots_begun_;
    (void)begin_read_tx();
    snapshots_begun_ = begun;
  }
  // The write lock goes back even when the checkpoint failed: the commit stands, and a rollback after
  // the reported error must not reach its frames.
  wal_->end_write_tx();
  write_tx_ = 0;
  fault_point("commit.unlocked");
  return result;
}

EngineResult<PagerCommitResult> Pager::checkpoint_after_commit() {
  if (!wal_->should_checkpoint()) return PagerCommitResult{};
  MERIDRA_TRY(CheckpointResult cp, wal_->checkpoint(*db_file_, CheckpointMode::Passive, synchronous_ != 0));
  return PagerCommitResult{PagerCommitKind::Checkpointed, std::move(cp)};
}

EngineStatus Pager::clear_page_cache() {
  // The dirty set names every dirty page, so only those need their flag cleared; a page marked dirty
  // outside it stops the clear, and only then is the whole cache walked.
  for (std::uint64_t n : dirty_pages_) {
    if (auto page = page_cache_->get({n})) (*page)->clear_dirty();
  }
  dirty_pages_.clear();
  auto r = page_cache_->clear();
  if (!r.ok() && r.error().kind == PageCacheError::Kind::Dirty) {
    page_cache_->unset_dirty_all_pages();
    r = page_cache_->clear();
  }
  if (!r.ok()) return Err{EngineError::internal("Failed to clear page cache")};
  return Unit{};
}

EngineStatus Pager::load_header_of_snapshot() {
  std::vector<std::uint8_t> bytes;
  MERIDRA_TRY(std::optional<std::uint64_t> frame, wal_->find_frame(1));
  if (!frame && wal_->snapshot_header(*header_)) {
    // The snapshot is the log's last commit, whose header (with the size the database was opened at when
    // no commit since changed it) the log keeps.
    return Unit{};
  }
  if (frame) {
    Page tmp(1);
    MERIDRA_CHECK(wal_->read_frame(*frame, tmp, *buffer_pool_));
    bytes.assign(tmp.contents->as_span().begin(), tmp.contents->as_span().end());
  } else if (!wal_->publishes_header() && wal_->get_max_frame() >= wal_->last_commit().first) {
    copy_header_fields(*header_, *committed_);
    return Unit{};
  } else {
    bytes.assign(page_size(), 0);
    MERIDRA_TRY(std::size_t n, db_file_->read_page_raw(1, bytes));
    if (n < kDatabaseHeaderSize) return Unit{};  // nothing committed yet: keep the header as it is
  }
  DatabaseHeaderFields fresh;
  MERIDRA_CHECK(decode_database_header(bytes, fresh));
  if (fresh.magic == DatabaseHeaderFields{}.magic) static_cast<DatabaseHeaderFields&>(*header_) = fresh;
  return Unit{};
}

void Pager::rollback_tx(bool keep_reading) {
  // A writer's header carries the rolled-back size, free list and schema version; its transaction began
  // at the last commit, whose header is the committed one. A reader changed nothing in its own.
  const bool writer = wal_->holds_write_tx();
  if (writer) cursors_.before_rollback();
  (void)clear_page_cache();
  seen_commit_.reset();
  if (writer) copy_header_fields(*header_, *committed_);
  wal_->rollback();
  wal_->end_write_tx();
  write_tx_ = 0;
  if (writer) fault_point("rollback.unlocked");
  // The log is back at the snapshot the transaction began in, which a reader still needs. Only the
  // cache is gone: it held the rolled-back pages.
  if (!keep_reading) wal_->end_read_tx();
  savepoints_.clear();
}

EngineStatus Pager::begin_savepoint(const std::string& name, bool starts_transaction) {
  if (!dirty_pages_.empty()) {
    // The log then holds the state at the savepoint: rolling back to it drops the later frames.
    MERIDRA_TRY(std::vector<PageRef> pages, collect_dirty_pages());
    MERIDRA_CHECK(write_pending_frames(pages));
  }
  auto [frame, checksum] = wal_->max_frame();
  savepoints_.push_back(
      PagerSavepoint{name, frame, checksum, starts_transaction, !wal_->holds_write_tx(), wal_->undo_mark()});
  return Unit{};
}

EngineResult<std::size_t> Pager::find_savepoint(const std::string& name) const {
  for (std::size_t i = savepoints_.size(); i-- > 0;) {
    if (equals_ignore_ascii_case(savepoints_[i].name, name)) return i;
  }
  return Err{EngineError::parse("no such savepoint: " + name)};
}

EngineResult<bool> Pager::release_savepoint(const std::string& name) {
  MERIDRA_TRY(std::size_t i, find_savepoint(name));
  bool starts = savepoints_[i].starts_transaction;
  savepoints_.erase(savepoints_.begin() + static_cast<std::ptrdiff_t>(i), savepoints_.end());
  if (savepoints_.empty()) {
    wal_->release_undo(0, 0);
  } else {
    wal_->release_undo(savepoints_.back().undo_mark, savepoints_.back().wal_max_frame);
  }
  return starts;
}

EngineStatus Pager::rollback_to_savepoint(const std::string& name) {
  MERIDRA_TRY(std::size_t i, find_savepoint(name));
  savepoints_.erase(savepoints_.begin() + static_cast<std::ptrdiff_t>(i) + 1, savepoints_.end());
  const PagerSavepoint sp = savepoints_[i];
  // A connection without the write lock changed nothing, and the log's frames past its snapshot belong
  // to another connection's open write transaction: there is nothing of its own to take back.
  if (!wal_->holds_write_tx()) return Unit{};
  cursors_.before_rollback();
  MERIDRA_CHECK(clear_page_cache());
  if (sp.before_write) {
    // The log's end when the savepoint was taken may hold another writer's frames, rolled back since;
    // this transaction's own frames all follow the point where its write lock was taken.
    wal_->rollback();
  } else {
    MERIDRA_CHECK(wal_->rollback_to_frame(sp.wal_max_frame, sp.wal_checksum));
    // Frames up to the savepoint's written over since take back the bytes they held then.
    MERIDRA_CHECK(wal_->undo_to(sp.undo_mark));
    wal_->set_max_frame(sp.wal_max_frame);
  }
  return load_header_of_snapshot();
}

EngineResult<CheckpointResult> Pager::wal_checkpoint(CheckpointMode mode) {
  MERIDRA_TRY(CheckpointResult result, wal_->checkpoint(*db_file_, mode, synchronous_ != 0));
  for (std::uint64_t p : result.checkpointed_pages) (void)page_cache_->remove({p});
  // A checkpoint moves committed pages into the database file unchanged: a cache that was current
  // stays current, even when the log restarts under new salts.
  if (result.restart && seen_commit_ == result.restart->first) seen_commit_ = result.restart->second;
  return result;
}

EngineStatus Pager::checkpoint_shutdown() {
  // Every commit synced the log already (unless synchronous is OFF, which syncs nothing): the checkpoint
  // below syncs what it copies into the database file.
  // The log is emptied (which takes the write lock for a moment) only when no other process may be
  // writing: a close must never refuse another process's writer. Otherwise the copy is a passive one.
  if (wal_->other_processes_open() || !wal_checkpoint(CheckpointMode::Truncate).ok()) {
    (void)wal_checkpoint(CheckpointMode::Passive);
  }
  if (page_cache_.use_count() == 1) (void)page_cache_->clear();
  return Unit{};
}

}  // namespace quorl::core
