#include "sql/core/storage/wal/wal_file.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "sql/core/storage/database_storage.hpp"
#include "sql/core/storage/sqlite3_ondisk.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

bool WalRwLock::read_lock() {
  std::uint32_t s = state_.load();
  if (s == 0) {
    std::uint32_t expected = 0;
    if (!state_.compare_exchange_strong(expected, 1)) return false;
    readers_.fetch_add(1);
    return true;
  }
  if (s == 1) {
    readers_.fetch_add(1);
    std::uint32_t now = state_.load();
    if (now == 1) return true;
    if (state_.compare_exchange_strong(now, 1)) return true;
    readers_.fetch_sub(1);
    return false;
  }
  return false;
}

bool WalRwLock::write_lock() {
  std::uint32_t expected = 0;
  return state_.compare_exchange_strong(expected, 2);
}

void WalRwLock::unlock() {
  std::uint32_t s = state_.load();
  if (s == 1) {
    if (readers_.fetch_sub(1) == 1) {
      std::uint32_t expected = 1;
      MERIDRA_INVARIANT(state_.compare_exchange_strong(expected, 0), "read lock release failed");
    }
  } else if (s == 2) {
    std::uint32_t expected = 2;
    MERIDRA_INVARIANT(state_.compare_exchange_strong(expected, 0), "write lock release failed");
  }
}

EngineStatus write_wal_header(IoFile& file, const WalHeader& header) {
  std::vector<std::uint8_t> block(kWalHeaderBlock, 0);
  auto bytes = encode_wal_header(header);
  std::copy(bytes.begin(), bytes.end(), block.begin());
  MERIDRA_TRY(std::size_t n, file.pwrite(0, block));
  (void)n;
  return Unit{};
}

namespace {

bool valid_page_size(std::uint32_t p) { return p >= 512 && p <= 65536 && (p & (p - 1)) == 0; }

std::string pair_text(WalChecksum c) {
  return "(" + std::to_string(c.first) + ", " + std::to_string(c.second) + ")";
}

EngineResult<std::shared_ptr<WalShared>> new_log(IoBackend& io, std::shared_ptr<IoFile> file, std::uint32_t page_size) {
  auto shared = std::make_shared<WalShared>();
  shared->file = std::move(file);
  MERIDRA_TRY(std::uint64_t r1, io.generate_random_number());
  MERIDRA_TRY(std::uint64_t r2, io.generate_random_number());
  WalHeader& h = shared->wal_header;
  h.page_size = page_size;
  h.salt_1 = static_cast<std::uint32_t>(r1);
  h.salt_2 = static_cast<std::uint32_t>(r2);
  seal_wal_header(h);
  MERIDRA_CHECK(write_wal_header(*shared->file, h));
  shared->last_checksum = shared->commit_checksum = {h.checksum_1, h.checksum_2};
  shared->loaded = true;
  return shared;
}

// Indexes the valid, committed frames of a log image.
EngineStatus replay(std::span<const std::uint8_t> b, WalShared& s) {
  if (b.size() < kWalHeaderSize) return Err{EngineError::corrupt("WAL file too small for header")};
  s.wal_header = decode_wal_header(b);
  const WalHeader& h = s.wal_header;
  bool be = h.big_endian_checksum();
  WalChecksum computed = wal_checksum(b.subspan(0, 24), be, {0, 0});
  if (computed != WalChecksum{h.checksum_1, h.checksum_2}) {
    return Err{EngineError::corrupt("WAL header checksum mismatch. Expected " +
                                    pair_text({h.checksum_1, h.checksum_2}) + ", Got " + pair_text(computed))};
  }
  if (!valid_page_size(h.page_size)) {
    return Err{EngineError::corrupt("Invalid page size in WAL header: " + std::to_string(h.page_size))};
  }
  const std::uint64_t p = h.page_size;
  WalChecksum running = computed;
  WalChecksum committed_checksum = computed;
  std::uint64_t committed = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pending;  // (page, frame) since the last commit
  for (std::uint64_t n = 1;; ++n) {
    std::uint64_t start = wal_frame_offset(n, h.page_size);
    if (start + kWalFrameHeaderSize + p > b.size()) break;
    WalFrameHeader fh = decode_wal_frame_header(b.subspan(start, kWalFrameHeaderSize));
    if (fh.salt_1 != h.salt_1 || fh.salt_2 != h.salt_2) break;
    running = wal_checksum(b.subspan(start, 8), be, running);
    running = wal_checksum(b.subspan(start + kWalFrameHeaderSize, p), be, running);
    // A frame that fails its checksum was torn by a crash: the valid log ends before it.
    if (running != WalChecksum{fh.checksum_1, fh.checksum_2}) break;
    if (fh.page_number == 0) break;
    pending.emplace_back(fh.page_number, n);
    if (fh.db_size != 0) {
      for (auto [page, frame] : pending) {
        auto [it, inserted] = s.frame_cache.try_emplace(page);
        it->second.push_back(frame);
        s.pages_in_frames.push_back(page);
      }
      pending.clear();
      committed = n;
      committed_checksum = running;
    }
  }
  s.max_frame = committed;
  s.commit_frame = committed;
  s.last_checksum = s.commit_checksum = committed_checksum;
  return Unit{};
}

}  // namespace

EngineResult<std::shared_ptr<WalShared>> open_wal_file(IoBackend& io, const std::string& path, std::uint32_t page_size,
                                                      bool fresh_database) {
  MERIDRA_TRY(std::shared_ptr<IoFile> file, io.open_file(path, 1, false));
  MERIDRA_TRY(std::uint64_t size, file->size());
  if (fresh_database || size == 0) return new_log(io, std::move(file), page_size);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
  MERIDRA_TRY(std::size_t n, file->pread(0, bytes));
  bytes.resize(n);
  auto shared = std::make_shared<WalShared>();
  shared->file = std::move(file);
  MERIDRA_CHECK(replay(bytes, *shared));
  shared->loaded = true;
  return shared;
}

EngineResult<LockOutcome> WalFile::begin_read_tx() {
  // A new snapshot replaces the old one: its reader slot is given back first.
  end_read_tx();
  WalShared& s = *shared_;
  const std::uint64_t m = s.commit_frame;
  const std::uint32_t m32 = static_cast<std::uint32_t>(m);
  int best = -1;
  std::uint32_t best_mark = 0;
  if (s.read_locks[0].read_mark >= 1 && s.read_locks[0].read_mark <= m32) {
    best = 0;
    best_mark = s.read_locks[0].read_mark;
  }
  for (int i = 1; i < 5; ++i) {
    std::uint32_t mark = s.read_locks[i].read_mark;
    if (mark != WalRwLock::kNoMark && mark <= m32 && (best < 0 || mark > best_mark)) {
      best = i;
      best_mark = mark;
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
    if (best < 0) return LockOutcome::Busy;
  }
  if (!s.read_locks[best].read_lock()) return LockOutcome::Busy;
  min_frame_ = s.nbackfills + 1;
  read_lock_index_ = best;
  max_frame_ = best_mark;
  return LockOutcome::Ok;
}

LockOutcome WalFile::end_read_tx() {
  if (read_lock_index_ >= 0) shared_->read_locks[read_lock_index_].unlock();
  read_lock_index_ = -1;
  return LockOutcome::Ok;
}

EngineResult<LockOutcome> WalFile::begin_write_tx() {
  if (!shared_->writer_lock.write_lock()) return LockOutcome::Busy;
  // A writer must work on the newest committed state; an older snapshot would lose commits.
  if (max_frame_ < shared_->commit_frame) {
    shared_->writer_lock.unlock();
    return LockOutcome::Busy;
  }
  start_frame_ = shared_->max_frame;
  start_checksum_ = shared_->last_checksum;
  start_commit_frame_ = shared_->commit_frame;
  start_commit_checksum_ = shared_->commit_checksum;
  holds_writer_lock_ = true;
  return LockOutcome::Ok;
}

LockOutcome WalFile::end_write_tx() {
  // Only the holder gives the writer lock back: another connection may hold it now.
  if (holds_writer_lock_) shared_->writer_lock.unlock();
  holds_writer_lock_ = false;
  return LockOutcome::Ok;
}

EngineResult<std::optional<std::uint64_t>> WalFile::find_frame(std::uint64_t page) {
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

EngineStatus WalFile::append_frame(Page& page, std::uint32_t db_size) {
  WalShared& s = *shared_;
  MERIDRA_INVARIANT(page.contents.has_value(), "append_frame: page has no contents");
  const std::uint64_t f = s.max_frame + 1;
  const WalHeader& h = s.wal_header;
  std::vector<std::uint8_t> frame(kWalFrameHeaderSize + page_size_, 0);
  put_u32(frame.data(), static_cast<std::uint32_t>(page.id));
  put_u32(frame.data() + 4, db_size);
  put_u32(frame.data() + 8, h.salt_1);
  put_u32(frame.data() + 12, h.salt_2);
  auto bytes = page.contents->as_span();
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), page_size_), frame.begin() + kWalFrameHeaderSize);
  bool be = h.big_endian_checksum();
  WalChecksum c = wal_checksum(std::span<const std::uint8_t>(frame.data(), 8), be, s.last_checksum);
  c = wal_checksum(std::span<const std::uint8_t>(frame.data() + kWalFrameHeaderSize, page_size_), be, c);
  put_u32(frame.data() + 16, c.first);
  put_u32(frame.data() + 20, c.second);
  MERIDRA_TRY(std::size_t n, s.file->pwrite(wal_frame_offset(f, page_size_), frame));
  (void)n;
  page.clear_dirty();
  s.last_checksum = c;
  s.max_frame = f;
  auto [it, inserted] = s.frame_cache.try_emplace(page.id);
  if (inserted) s.pages_in_frames.push_back(page.id);
  it->second.push_back(f);
  // The appender always sees its own frames.
  max_frame_ = f;
  if (db_size != 0) {
    s.commit_frame = f;
    s.commit_checksum = c;
  }
  return Unit{};
}

void WalFile::rollback() {
  // A reader wrote nothing, and the start marks are those of this connection's last write transaction,
  // long committed: rolling back to them would drop that transaction's frames.
  if (!holds_writer_lock_) return;
  auto r = rollback_to_frame(start_frame_, start_checksum_);
  MERIDRA_INVARIANT(r.ok(), "wal rollback_to_frame failed unexpectedly");
  if (shared_->commit_frame > start_commit_frame_) {
    shared_->commit_frame = start_commit_frame_;
    shared_->commit_checksum = start_commit_checksum_;
  }
}

void WalFile::withdraw_commit() {
  if (!holds_writer_lock_) return;
  shared_->commit_frame = start_commit_frame_;
  shared_->commit_checksum = start_commit_checksum_;
}

EngineStatus WalFile::rollback_to_frame(std::uint64_t frame, WalChecksum checksum) {
  WalShared& s = *shared_;
  for (auto it = s.frame_cache.begin(); it != s.frame_cache.end();) {
    auto& v = it->second;
    v.erase(std::upper_bound(v.begin(), v.end(), frame), v.end());
    it = v.empty() ? s.frame_cache.erase(it) : std::next(it);
  }
  std::erase_if(s.pages_in_frames, [&](std::uint64_t p) { return !s.frame_cache.count(p); });
  s.max_frame = frame;
  s.last_checksum = checksum;
  if (s.commit_frame > frame) {
    s.commit_frame = frame;
    s.commit_checksum = checksum;
  }
  max_frame_ = std::min(max_frame_, frame);
  return Unit{};
}

bool WalFile::another_reader() const {
  std::uint32_t readers = 0;
  for (const WalRwLock& slot : shared_->read_locks) readers += slot.readers();
  return readers > (read_lock_index_ >= 0 ? 1u : 0u);
}

EngineResult<CheckpointResult> WalFile::checkpoint(DatabaseStorage& db, CheckpointMode mode) {
  WalShared& s = *shared_;
  const std::uint64_t min_frame = s.nbackfills + 1;
  std::uint64_t safe = s.commit_frame;
  for (int i = 0; i < 5; ++i) {
    WalRwLock& slot = s.read_locks[i];
    if (slot.read_mark != WalRwLock::kNoMark && slot.read_mark < safe) {
      if (slot.write_lock()) {
        slot.read_mark = i == 0 ? static_cast<std::uint32_t>(safe) : WalRwLock::kNoMark;
        slot.unlock();
      } else {
        safe = slot.read_mark;
      }
    }
  }
  CheckpointResult result;
  std::set<std::uint64_t> written;
  auto buffer = pool_->get();
  for (std::uint64_t page : s.pages_in_frames) {
    if (!written.insert(page).second) continue;
    auto it = s.frame_cache.find(page);
    MERIDRA_INVARIANT(it != s.frame_cache.end(), "page must be in frame cache if it's in list");
    std::optional<std::uint64_t> frame;
    for (auto f = it->second.rbegin(); f != it->second.rend(); ++f) {
      if (*f >= min_frame && *f <= safe) {
        frame = *f;
        break;
      }
    }
    if (!frame) continue;
    MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(*frame, page_size_) + kWalFrameHeaderSize, buffer->span()));
    std::fill(buffer->data() + n, buffer->data() + buffer->size(), std::uint8_t{0});
    MERIDRA_CHECK(db.write_page(page, buffer->span()));
    result.checkpointed_pages.push_back(page);
  }
  result.num_wal_frames = s.max_frame;
  result.num_checkpointed_frames = safe;
  if (s.max_frame == safe && !another_reader()) {
    // Every frame is in the database file: restart the log with new salts.
    s.frame_cache.clear();
    s.pages_in_frames.clear();
    s.max_frame = s.commit_frame = s.nbackfills = 0;
    max_frame_ = 0;
    WalHeader& h = s.wal_header;
    h.checkpoint_seq += 1;
    h.salt_1 += 1;
    MERIDRA_TRY(std::uint64_t r, io_->generate_random_number());
    h.salt_2 = static_cast<std::uint32_t>(r);
    seal_wal_header(h);
    s.last_checksum = s.commit_checksum = {h.checksum_1, h.checksum_2};
    if (mode == CheckpointMode::Truncate) MERIDRA_CHECK(s.file->truncate(0));
    MERIDRA_CHECK(write_wal_header(*s.file, h));
  } else {
    s.nbackfills = safe;
    if (safe > 0) {
      for (auto it = s.frame_cache.begin(); it != s.frame_cache.end();) {
        auto& v = it->second;
        v.erase(v.begin(), std::upper_bound(v.begin(), v.end(), safe));
        it = v.empty() ? s.frame_cache.erase(it) : std::next(it);
      }
      std::erase_if(s.pages_in_frames, [&](std::uint64_t p) { return !s.frame_cache.count(p); });
    }
  }
  return result;
}

}  // namespace quorl::core
