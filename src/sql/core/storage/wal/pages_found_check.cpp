#include "sql/core/storage/wal/pages_found_check.hpp"

#include <algorithm>

#include "sql/core/storage/wal/pages_found.hpp"

namespace quorl::core {

namespace {

// The running checksum that the log's frame `frame` carries (the header's at frame 0); none when the log
// is shorter.
EngineResult<std::optional<WalChecksum>> checksum_at(const WalShared& s, std::uint64_t frame,
                                                    std::uint32_t page_size) {
  if (frame == 0) return std::optional<WalChecksum>{WalChecksum{s.wal_header.checksum_1, s.wal_header.checksum_2}};
  std::vector<std::uint8_t> header(kWalFrameHeaderSize, 0);
  MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(frame, page_size), header));
  if (n < header.size()) return std::optional<WalChecksum>{};
  const WalFrameHeader fh = decode_wal_frame_header(header);
  return std::optional<WalChecksum>{WalChecksum{fh.checksum_1, fh.checksum_2}};
}

}  // namespace

EngineResult<bool> file_holds_pages_found(const WalShared& s, const WalIndex::PagesFound& found,
                                          const std::vector<std::uint32_t>& sums, std::uint64_t copying_to,
                                          std::uint32_t page_size) {
  // The record must name a commit of this very log: its generation, and the checksum the log carries there.
  const WalHeader& h = s.wal_header;
  if (found.commit.salts != (std::uint64_t{h.salt_1} << 32 | h.salt_2) || found.commit.frame > s.commit_frame ||
      sums.size() != found.count || !s.database) {
    return true;
  }
  MERIDRA_TRY(std::optional<WalChecksum> there, checksum_at(s, found.commit.frame, page_size));
  if (there != found.commit.checksum) return true;
  // Its checksums follow the pages in the order of their first frames, up to that commit.
  auto first_frame = [&](std::uint64_t page) {
    auto it = s.frame_cache.find(page);
    return it == s.frame_cache.end() || it->second.empty() ? ~std::uint64_t{0} : it->second.front();
  };
  std::size_t vouched = 0;
  while (vouched < s.generation_pages.size() && first_frame(s.generation_pages[vouched]) <= found.commit.frame) {
    ++vouched;
  }
  if (vouched != sums.size()) return true;
  std::vector<std::uint8_t> bytes(page_size, 0);
  std::vector<std::uint8_t> frame(page_size, 0);
  const std::vector<std::uint8_t> zeros(page_size, 0);
  for (std::size_t i = 0; i < vouched; ++i) {
    const std::uint64_t page = s.generation_pages[i];
    if (copying_to != 0 && first_frame(page) <= copying_to) continue;
    MERIDRA_CHECK(s.database->read_page(page, bytes));
    const std::uint32_t held = page_found_checksum(page, bytes);
    if (held == sums[i]) continue;
    // Found past the file's end: the file holds nothing there still (read as zeros), or a frame of it.
    if (sums[i] == kNothingFound && held == page_found_checksum(page, zeros)) continue;
    bool a_frame = false;
    for (std::uint64_t f : s.frame_cache.at(page)) {
      if (f > s.commit_frame) break;
      std::fill(frame.begin(), frame.end(), std::uint8_t{0});
      MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(f, page_size) + kWalFrameHeaderSize, frame));
      (void)n;
      if (page_found_checksum(page, frame) == held) {
        a_frame = true;
        break;
      }
    }
    if (!a_frame) return false;
  }
  return true;
}

}  // namespace quorl::core
