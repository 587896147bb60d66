// Reading the log file into a process's frame index: at open, after another process's commits, and
// after a log restart; and the database header of the last commit.
#include <algorithm>
#include <limits>
#include <string>

#include "sql/core/storage/btree_page_layout.hpp"
#include "sql/core/storage/wal/wal_file.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

bool valid_page_size(std::uint32_t p) { return p >= 512 && p <= 65536 && (p & (p - 1)) == 0; }

std::string pair_text(WalChecksum c) {
  return "(" + std::to_string(c.first) + ", " + std::to_string(c.second) + ")";
}

std::uint64_t salts_of(const WalHeader& h) { return std::uint64_t{h.salt_1} << 32 | h.salt_2; }

// A header with new random salts, written at the start of `file`: the frames after it, whatever they
// are, carry other salts and are no part of the log.
EngineResult<WalHeader> write_new_header(IoBackend& io, IoFile& file, std::uint32_t page_size) {
  MERIDRA_TRY(std::uint64_t r1, io.generate_random_number());
  MERIDRA_TRY(std::uint64_t r2, io.generate_random_number());
  WalHeader h;
  h.page_size = page_size;
  h.salt_1 = static_cast<std::uint32_t>(r1);
  h.salt_2 = static_cast<std::uint32_t>(r2);
  seal_wal_header(h);
  MERIDRA_CHECK(write_wal_header(file, h));
  return h;
}

EngineResult<std::shared_ptr<WalShared>> new_log(IoBackend& io, std::shared_ptr<IoFile> file, std::uint32_t page_size) {
  auto shared = std::make_shared<WalShared>();
  shared->file = std::move(file);
  MERIDRA_TRY(shared->wal_header, write_new_header(io, *shared->file, page_size));
  // A device that cannot keep the new log's header cannot keep its commits: the open fails with its error
  // rather than the first commit, or a commit reported done.
  MERIDRA_CHECK(shared->file->sync());
  const WalHeader& h = shared->wal_header;
  shared->last_checksum = shared->commit_checksum = {h.checksum_1, h.checksum_2};
  shared->loaded = true;
  return shared;
}

// The log header from the file's first bytes, checked: its checksum and its page size.
EngineResult<WalHeader> read_header(IoFile& file) {
  std::vector<std::uint8_t> bytes(kWalHeaderSize, 0);
  MERIDRA_TRY(std::size_t n, file.pread(0, bytes));
  if (n < kWalHeaderSize) return Err{EngineError::corrupt("WAL file too small for header")};
  WalHeader h = decode_wal_header(bytes);
  const WalChecksum computed =
      wal_checksum(std::span<const std::uint8_t>(bytes).first(24), h.big_endian_checksum(), {0, 0});
  if (computed != WalChecksum{h.checksum_1, h.checksum_2}) {
    return Err{EngineError::corrupt("WAL header checksum mismatch. Expected " +
                                    pair_text({h.checksum_1, h.checksum_2}) + ", Got " + pair_text(computed))};
  }
  if (!valid_page_size(h.page_size)) {
    return Err{EngineError::corrupt("Invalid page size in WAL header: " + std::to_string(h.page_size))};
  }
  return h;
}

// Forgets every frame: the index starts from the log header `h`.
void reset_to_header(WalShared& s, const WalHeader& h) {
  s.wal_header = h;
  s.frame_cache.clear();
  s.pages_in_frames.clear();
  s.max_frame = s.commit_frame = s.nbackfills = 0;
  s.last_checksum = s.commit_checksum = {h.checksum_1, h.checksum_2};
  s.commit_db_size = 0;
  s.forget_generation();
  // Marks name frames of the log that was: a slot nobody holds is free again.
  for (WalRwLock& slot : s.read_locks) {
    if (slot.readers() == 0) slot.read_mark = WalRwLock::kNoMark;
  }
}

struct FrameScan {
  std::uint64_t commit_frame = 0;
  WalChecksum commit_checksum{0, 0};
  std::uint32_t commit_db_size = 0;
};

// Reads the frames after `s.commit_frame` up to `limit` while they carry the header's salts and their
// checksums chain on from the commit's; the frames of a transaction join the index when its commit frame
// is read, and a frame torn by a crash or left from an older log ends the valid log before it.
EngineResult<FrameScan> scan_frames(WalShared& s, std::uint64_t limit) {
  const WalHeader& h = s.wal_header;
  const std::uint64_t p = h.page_size;
  const std::uint64_t frame_bytes = p + kWalFrameHeaderSize;
  const bool be = h.big_endian_checksum();
  FrameScan out{s.commit_frame, s.commit_checksum, s.commit_db_size};
  WalChecksum running = s.commit_checksum;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pending;  // (page, frame) since the last commit
  constexpr std::uint64_t kFramesPerRead = 64;
  std::vector<std::uint8_t> chunk;
  for (std::uint64_t n = s.commit_frame + 1; n <= limit;) {
    const std::uint64_t count = std::min(kFramesPerRead, limit - n + 1);
    chunk.assign(static_cast<std::size_t>(count * frame_bytes), 0);
    MERIDRA_TRY(std::size_t got, s.file->pread(wal_frame_offset(n, h.page_size), chunk));
    const std::uint64_t whole = got / frame_bytes;
    for (std::uint64_t i = 0; i < whole; ++i, ++n) {
      std::span<const std::uint8_t> frame(chunk.data() + i * frame_bytes, frame_bytes);
      const WalFrameHeader fh = decode_wal_frame_header(frame);
      if (fh.salt_1 != h.salt_1 || fh.salt_2 != h.salt_2 || fh.page_number == 0) return out;
      running = wal_checksum(frame.first(8), be, running);
      running = wal_checksum(frame.subspan(kWalFrameHeaderSize), be, running);
      if (running != WalChecksum{fh.checksum_1, fh.checksum_2}) return out;
      pending.emplace_back(fh.page_number, n);
      if (fh.db_size != 0) {
        std::vector<std::uint64_t> pages;
        pages.reserve(pending.size());
        for (auto [page, at] : pending) {
          s.frame_cache[page].push_back(at);
          s.pages_in_frames.push_back(page);
          pages.push_back(page);
        }
        s.add_to_generation(pages, n);
        pending.clear();
        out = {n, running, fh.db_size};
      }
    }
    if (whole < count) break;
  }
  return out;
}

void adopt_scan(WalShared& s, const FrameScan& scan) {
  s.max_frame = s.commit_frame = scan.commit_frame;
  s.last_checksum = s.commit_checksum = scan.commit_checksum;
  s.commit_db_size = scan.commit_db_size;
}

// Drops the frames past the last commit from the index (a scan that failed half way read some).
void drop_frames_past_commit(WalShared& s) {
  for (auto it = s.frame_cache.begin(); it != s.frame_cache.end();) {
    auto& v = it->second;
    v.erase(std::upper_bound(v.begin(), v.end(), s.commit_frame), v.end());
    it = v.empty() ? s.frame_cache.erase(it) : std::next(it);
  }
  std::erase_if(s.pages_in_frames, [&](std::uint64_t p) { return !s.frame_cache.count(p); });
}

}  // namespace

WalIndex::Commit WalShared::commit_state() const {
  return {salts_of(wal_header), commit_frame, commit_checksum, commit_db_size};
}

void WalShared::forget_generation() {
  generation_pages.clear();
  in_generation.clear();
  first_commit_frame = 0;
  uncommitted_pages.clear();
}

void WalShared::add_to_generation(std::span<const std::uint64_t> pages, std::uint64_t commit) {
  if (first_commit_frame == 0) first_commit_frame = commit;
  for (std::uint64_t page : pages) {
    if (in_generation.insert(page).second) generation_pages.push_back(page);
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

EngineResult<std::shared_ptr<WalShared>> open_wal_file(IoBackend& io, const std::string& path, std::uint32_t page_size,
                                                      bool fresh_database) {
  MERIDRA_TRY(std::shared_ptr<IoFile> file, io.open_file(path, 1, false));
  MERIDRA_TRY(std::uint64_t size, file->size());
  if (fresh_database || size == 0) return new_log(io, std::move(file), page_size);
  auto header = read_header(*file);
  if (!header.ok() && header.error().kind() != EngineError::Kind::Corrupt) return Err{std::move(header).error()};
  if (!header.ok() || header->page_size != page_size) {
    // A log whose header is damaged (or names another page size) holds no valid frame: the database is
    // what its file holds, and the log starts again.
    MERIDRA_CHECK(file->truncate(0));
    return new_log(io, std::move(file), page_size);
  }
  auto shared = std::make_shared<WalShared>();
  shared->file = std::move(file);
  const WalHeader h = *header;
  reset_to_header(*shared, h);
  MERIDRA_TRY(FrameScan scan, scan_frames(*shared, std::numeric_limits<std::uint64_t>::max()));
  adopt_scan(*shared, scan);
  shared->loaded = true;
  return shared;
}

EngineStatus start_log_again(IoBackend& io, WalShared& s, std::uint32_t page_size) {
  MERIDRA_CHECK(s.file->truncate(0));
  MERIDRA_TRY(WalHeader h, write_new_header(io, *s.file, page_size));
  MERIDRA_CHECK(s.file->sync());
  reset_to_header(s, h);
  return Unit{};
}

EngineResult<std::shared_ptr<WalShared>> attach_wal_file(IoBackend& io, const std::string& path) {
  auto shared = std::make_shared<WalShared>();
  // The first process made the log before it let the others in, and only the last to close removes it:
  // a log that is not there was removed under the processes that write on into it. A new one made here
  // would hold none of their commits.
  auto opened = io.open_file(path, 0, false);
  if (!opened.ok()) {
    if (io.file_identity(path)) return Err{std::move(opened).error()};
    return Err{EngineError(EngineError::Kind::LockingError,
                           "the log of a database that other processes have open was removed: " + path +
                               " (they write on into it: open the database once every process has closed it)")};
  }
  shared->file = std::move(*opened);
  shared->indexed = false;
  shared->loaded = true;
  return shared;
}

EngineStatus read_log_to(WalShared& s, const WalIndex::Commit& commit) {
  if (!s.indexed || salts_of(s.wal_header) != commit.salts) {
    MERIDRA_TRY(WalHeader h, read_header(*s.file));
    if (salts_of(h) != commit.salts)
      return Err{EngineError::corrupt("the log's header is not the one its index names")};
    reset_to_header(s, h);
    s.indexed = true;
  }
  if (s.max_frame != s.commit_frame) {
    return Err{EngineError::internal("uncommitted frames in the log while another process commits")};
  }
  if (commit.frame < s.commit_frame) {
    return Err{EngineError::corrupt("the log's index names an older commit than this process has read")};
  }
  if (commit.frame > s.commit_frame) {
    auto scan = scan_frames(s, commit.frame);
    if (!scan.ok() || scan->commit_frame != commit.frame || scan->commit_checksum != commit.checksum) {
      drop_frames_past_commit(s);
      if (!scan.ok()) return Err{std::move(scan).error()};
      return Err{EngineError::corrupt("the log does not hold the commit its index names")};
    }
    adopt_scan(s, *scan);
  } else if (commit.checksum != s.commit_checksum) {
    return Err{EngineError::corrupt("the log does not hold the commit its index names")};
  }
  if (commit.database_size != 0) s.commit_db_size = commit.database_size;
  return load_committed_header(s);
}

EngineResult<WalIndex::Commit> log_end(IoBackend& io, const WalShared& s, const std::optional<WalIndex::Commit>& from,
                                       std::uint32_t page_size) {
  WalShared log;
  log.file = s.file;
  if (from) {
    // Most often nothing follows the commit, or frames of an older generation do (the log file keeps its
    // length when it starts again): the next frame's header tells, without reading on.
    std::vector<std::uint8_t> next(kWalFrameHeaderSize, 0);
    MERIDRA_TRY(std::size_t n, log.file->pread(wal_frame_offset(from->frame + 1, page_size), next));
    const WalFrameHeader fh = decode_wal_frame_header(next);
    const std::uint64_t salts = std::uint64_t{fh.salt_1} << 32 | fh.salt_2;
    if (n < next.size() || salts != from->salts || fh.page_number == 0) return *from;
  }
  auto header = read_header(*log.file);
  if (!header.ok() && header.error().kind() != EngineError::Kind::Corrupt) return Err{std::move(header).error()};
  if (!header.ok()) {
    // A process that ended while it started the log again (between the file's truncation and its new
    // header) leaves no valid header, and so no valid frame: every frame was in the database file before
    // the restart began. The log starts again here, under new salts that every process then reads.
    MERIDRA_TRY(WalHeader fresh, write_new_header(io, *log.file, page_size));
    return WalIndex::Commit{salts_of(fresh), 0, {fresh.checksum_1, fresh.checksum_2}, 0};
  }
  const WalHeader h = *header;
  if (from && salts_of(h) != from->salts) return *from;
  reset_to_header(log, h);
  if (from) {
    log.commit_frame = from->frame;
    log.commit_checksum = from->checksum;
    log.commit_db_size = from->database_size;
  }
  MERIDRA_TRY(FrameScan scan, scan_frames(log, std::numeric_limits<std::uint64_t>::max()));
  return WalIndex::Commit{salts_of(h), scan.commit_frame, scan.commit_checksum, scan.commit_db_size};
}

EngineResult<bool> log_holds_commit(std::shared_ptr<IoFile> file) {
  WalShared log;
  log.file = std::move(file);
  auto header = read_header(*log.file);
  if (!header.ok()) {
    if (header.error().kind() != EngineError::Kind::Corrupt) return Err{std::move(header).error()};
    return false;  // no valid header: no valid frame
  }
  reset_to_header(log, *header);
  MERIDRA_TRY(FrameScan scan, scan_frames(log, std::numeric_limits<std::uint64_t>::max()));
  return scan.commit_frame > 0;
}

EngineStatus load_committed_header(WalShared& s) {
  if (!s.committed_header || !s.database) return Unit{};
  std::uint32_t page_size = 0;
  {
    std::lock_guard guard(s.committed_header->lock);
    page_size = s.committed_header->page_size_bytes();
  }
  std::optional<std::uint64_t> frame;
  if (auto it = s.frame_cache.find(1); it != s.frame_cache.end()) {
    for (auto f = it->second.rbegin(); f != it->second.rend() && !frame; ++f) {
      if (*f <= s.commit_frame) frame = *f;
    }
  }
  std::vector<std::uint8_t> bytes(page_size, 0);
  if (frame) {
    MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(*frame, page_size) + kWalFrameHeaderSize, bytes));
    if (n < kDatabaseHeaderSize) return Err{EngineError::corrupt("the log's page 1 is shorter than a database header")};
  } else {
    MERIDRA_TRY(std::size_t n, s.database->read_page_raw(1, bytes));
    if (n < kDatabaseHeaderSize) return Err{EngineError::not_a_db()};
  }
  DatabaseHeaderFields fields;
  MERIDRA_CHECK(decode_database_header(bytes, fields));
  if (fields.magic != DatabaseHeaderFields{}.magic || fields.page_size_bytes() != page_size) {
    return Err{EngineError::corrupt(frame ? "the log's page 1 holds no database header of this database"
                                          : "page 1 holds no database header of this database")};
  }
  MERIDRA_CHECK(validate_database_header(fields));
  if (s.commit_db_size != 0) {
    // The commit frame records the size of the database as that transaction left it.
    fields.database_size = s.commit_db_size;
  } else if (!frame) {
    // No commit of the log: the database is what the file holds alone.
    MERIDRA_TRY(std::uint64_t file_size, s.database->size());
    MERIDRA_TRY(fields.database_size, size_held_by_file(fields, file_size));
  }
  std::lock_guard guard(s.committed_header->lock);
  static_cast<DatabaseHeaderFields&>(*s.committed_header) = fields;
  return Unit{};
}

}  // namespace quorl::core
