#include "sql/core/storage/wal/left_log.hpp"

#include <optional>
#include <vector>

#include "sql/core/storage/wal/page_checksum.hpp"

namespace quorl::core {

using meridra::common::Err;

EngineResult<LeftLogFit> fit_of_left_log(const WalShared& s, const WalIndex::LeftBehind& left,
                                         std::uint32_t page_size) {
  const std::uint64_t salts = s.commit_state().salts;
  // An index of another log generation (or of none) knows nothing of this one's frames.
  if (s.commit_frame == 0 || !s.database || left.salts != salts) return LeftLogFit::Applies;
  const WalIndex::Base& base = left.base;
  auto recorded = [&](std::uint64_t page) -> std::optional<std::uint64_t> {
    if (base.salts != salts) return std::nullopt;
    for (std::size_t i = 0; i < base.pages.size(); ++i) {
      if (base.pages[i] == page) return base.sums[i];
    }
    return std::nullopt;
  };
  static const std::vector<std::uint64_t> kNoFrames;
  std::vector<std::uint8_t> in_file(page_size, 0);
  std::vector<std::uint8_t> in_log(page_size, 0);
  if (left.nbackfills >= s.commit_frame) {
    // Every frame was copied into the file the log was written for. A copy of that file taken as the
    // generation began (restored over it) holds none of them: its recorded pages are each as they began,
    // where the log's last frame of at least one of them is another page. The log gives such a file every
    // commit; started again, it would take them away.
    bool as_begun = false;
    for (const auto& [page, frames] : s.frame_cache) {
      const std::optional<std::uint64_t> sum = recorded(page);
      if (!sum || frames.empty()) continue;
      std::fill(in_file.begin(), in_file.end(), std::uint8_t{0});
      MERIDRA_TRY(std::size_t held, s.database->read_page_raw(page, in_file));
      (void)held;
      if (page_checksum(in_file) != *sum) return LeftLogFit::AllCopied;
      std::fill(in_log.begin(), in_log.end(), std::uint8_t{0});
      MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(frames.back(), page_size) + kWalFrameHeaderSize,
                                               in_log));
      if (n < in_log.size()) return Err{EngineError::corrupt("the log ends inside a committed frame")};
      as_begun = as_begun || page_checksum(in_log) != *sum;
    }
    return as_begun ? LeftLogFit::Applies : LeftLogFit::AllCopied;
  }
  // Whether the file's `page` is one the log allows: as recorded when the generation began, or one of the
  // log's frames of it (copied by a checkpoint, recorded or not). A page with neither a record nor a
  // copied frame may be as the generation began, which nothing tells.
  auto allowed = [&](std::uint64_t page, const std::vector<std::uint64_t>& frames) -> EngineResult<bool> {
    const std::optional<std::uint64_t> as_begun = recorded(page);
    const bool copied = !frames.empty() && frames.front() <= left.nbackfills;
    if (!as_begun && !copied) return true;
    std::fill(in_file.begin(), in_file.end(), std::uint8_t{0});
    MERIDRA_TRY(std::size_t held, s.database->read_page_raw(page, in_file));
    (void)held;
    if (as_begun && page_checksum(in_file) == *as_begun) return true;
    for (std::uint64_t f : frames) {
      std::fill(in_log.begin(), in_log.end(), std::uint8_t{0});
      MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(f, page_size) + kWalFrameHeaderSize, in_log));
      if (n < in_log.size()) return Err{EngineError::corrupt("the log ends inside a committed frame")};
      if (in_log == in_file) return true;
    }
    return false;
  };
  for (const auto& [page, frames] : s.frame_cache) {
    MERIDRA_TRY(bool fits, allowed(page, frames));
    if (!fits) return LeftLogFit::Other;
  }
  // A recorded page without a committed frame (its writer rolled back, or ended before its commit) is as
  // the generation began.
  for (std::size_t i = 0; base.salts == salts && i < base.pages.size(); ++i) {
    if (base.pages[i] == 0 || s.frame_cache.count(base.pages[i])) continue;
    MERIDRA_TRY(bool fits, allowed(base.pages[i], kNoFrames));
    if (!fits) return LeftLogFit::Other;
  }
  return LeftLogFit::Applies;
}

}  // namespace quorl::core
