// The pager's side of transactions: log read snapshots, commit into the log, rollback, savepoints
// and checkpoints.
#include <algorithm>

#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;


EngineResult<LockOutcome> Pager::begin_read_tx() {
  MERIDRA_TRY(LockOutcome outcome, wal_->begin_read_tx());
  if (outcome == LockOutcome::Busy) return outcome;
  auto frame = wal_->find_frame(1);
  if (!frame.ok()) {
    wal_->end_read_tx();
    return Err{std::move(frame).error()};
  }
  if (*frame) {
    // The log holds a newer page 1: its header is the current one.
    std::vector<std::uint8_t> bytes(page_size(), 0);
    Page tmp(1);
    if (auto r = wal_->read_frame(**frame, tmp, *buffer_pool_); !r.ok()) {
      wal_->end_read_tx();
      return Err{std::move(r).error()};
    }
    DatabaseHeaderFields fresh;
    if (auto r = decode_database_header(tmp.contents->as_span(), fresh); !r.ok()) {
      wal_->end_read_tx();
      return Err{std::move(r).error()};
    }
    static_cast<DatabaseHeaderFields&>(*header_) = fresh;
    if (auto r = clear_page_cache(); !r.ok()) {
      wal_->end_read_tx();
      return Err{std::move(r).error()};
    }
  }
  return LockOutcome::Ok;
}

EngineResult<LockOutcome> Pager::begin_write_tx() { return wal_->begin_write_tx(); }

EngineStatus Pager::append_dirty_pages(bool commit) {
  const std::uint32_t db_size = header_->database_size;
  std::vector<PageRef> pages;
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
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Only the last frame of a commit carries the database size: it marks the transaction complete.
    bool last = commit && i + 1 == pages.size();
    MERIDRA_CHECK(wal_->append_frame(*pages[i], last ? db_size : 0));
  }
  dirty_pages_.clear();
  return Unit{};
}

EngineResult<PagerCommitResult> Pager::commit_tx() {
  if (dirty_pages_.empty() && wal_->has_uncommitted_frames()) {
    // Frames written by savepoints still need a commit frame; page 1 carries it.
    MERIDRA_TRY(PageRef page1, read_page(1));
    page1->set_dirty();
    add_dirty(1);
  }
  MERIDRA_CHECK(append_dirty_pages(true));
  if (auto r = page_cache_->clear(); !r.ok()) {
    return Err{EngineError::internal("cacheflush: page cache clear failed: " + r.error().debug_string())};
  }
  PagerCommitResult result;
  if (synchronous_) MERIDRA_CHECK(wal_->sync());
  if (wal_->should_checkpoint()) {
    MERIDRA_TRY(CheckpointResult cp, wal_->checkpoint(*db_file_, CheckpointMode::Passive));
    if (synchronous_) MERIDRA_CHECK(db_file_->sync());
    result = {PagerCommitKind::Checkpointed, std::move(cp)};
  }
  wal_->end_write_tx();
  wal_->end_read_tx();
  savepoints_.clear();
  return result;
}

EngineStatus Pager::clear_page_cache() {
  dirty_pages_.clear();
  page_cache_->unset_dirty_all_pages();
  if (auto r = page_cache_->clear(); !r.ok()) return Err{EngineError::internal("Failed to clear page cache")};
  return Unit{};
}

EngineStatus Pager::restore_header_from_page1() {
  // The header in memory may carry the rolled-back size and free list; page 1 holds the truth.
  std::vector<std::uint8_t> bytes;
  auto frame = wal_->find_frame(1);
  if (frame.ok() && *frame) {
    Page tmp(1);
    MERIDRA_CHECK(wal_->read_frame(**frame, tmp, *buffer_pool_));
    bytes.assign(tmp.contents->as_span().begin(), tmp.contents->as_span().end());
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

void Pager::rollback_tx() {
  (void)clear_page_cache();
  wal_->rollback();
  (void)restore_header_from_page1();
  wal_->end_write_tx();
  wal_->end_read_tx();
  savepoints_.clear();
}

EngineStatus Pager::begin_savepoint(const std::string& name, bool starts_transaction) {
  if (!dirty_pages_.empty()) {
    MERIDRA_CHECK(append_dirty_pages(false));
    wal_->set_max_frame(wal_->max_frame_in_wal());
  }
  auto [frame, checksum] = wal_->max_frame();
  savepoints_.push_back(PagerSavepoint{name, frame, checksum, starts_transaction});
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
  return starts;
}

EngineStatus Pager::rollback_to_savepoint(const std::string& name) {
  MERIDRA_TRY(std::size_t i, find_savepoint(name));
  savepoints_.erase(savepoints_.begin() + static_cast<std::ptrdiff_t>(i) + 1, savepoints_.end());
  const PagerSavepoint sp = savepoints_[i];
  MERIDRA_CHECK(clear_page_cache());
  MERIDRA_CHECK(wal_->rollback_to_frame(sp.wal_max_frame, sp.wal_checksum));
  wal_->set_max_frame(sp.wal_max_frame);
  return restore_header_from_page1();
}

EngineResult<CheckpointResult> Pager::wal_checkpoint(CheckpointMode mode) {
  MERIDRA_TRY(CheckpointResult result, wal_->checkpoint(*db_file_, mode));
  for (std::uint64_t p : result.checkpointed_pages) (void)page_cache_->remove({p});
  return result;
}

EngineStatus Pager::checkpoint_shutdown() {
  if (synchronous_) (void)wal_->sync();
  if (!wal_checkpoint(CheckpointMode::Truncate).ok()) (void)wal_checkpoint(CheckpointMode::Passive);
  if (page_cache_.use_count() == 1) (void)page_cache_->clear();
  return Unit{};
}

}  // namespace quorl::core
