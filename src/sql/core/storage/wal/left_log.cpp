#include "sql/core/storage/wal/left_log.hpp"

#include <algorithm>
#include <vector>

#include "sql/core/storage/wal/log_stamp.hpp"

namespace quorl::core {

using meridra::common::Err;

EngineResult<LeftLogFit> fit_of_left_log(const WalShared& s, const std::optional<WalIndex::LeftBehind>& left,
                                         std::optional<FileIdentity> file, std::uint32_t page_size) {
  if (s.commit_frame == 0 || !s.database) return LeftLogFit::Applies;
  const std::uint64_t salts = s.commit_state().salts;
  std::vector<std::uint8_t> header(kStampOffset + 4, 0);
  // The stamp of the log's last page 1: the generation's own (every generation's first commit writes
  // page 1 with it, and no later commit changes it), or, in a log of an earlier build, the stamp its file
  // had. Not the first page 1: one that went to the log before the first commit (taken there by a
  // savepoint after a schema change, or out of a full cache) holds the stamp the file had.
  std::optional<std::uint32_t> logged;
  if (auto it = s.frame_cache.find(1); it != s.frame_cache.end() && !it->second.empty()) {
    MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(it->second.back(), page_size) + kWalFrameHeaderSize,
                                             header));
    if (n < header.size()) return Err{EngineError::corrupt("the log ends inside a committed frame")};
    logged = stamp_of_page1(header);
  }
  std::vector<std::uint8_t> page1(page_size, 0);
  MERIDRA_TRY(std::size_t held, s.database->read_page_raw(1, page1));
  (void)held;
  const std::uint32_t in_file = stamp_of_page1(page1);
  // The file as the generation began (nothing copied into it since: a checkpoint copies page 1 first),
  // or the file with some of its frames copied: the log's frames, copied again from the first, give it
  // every commit.
  if (logged && (in_file == *logged || generation_stamp(in_file, salts) == *logged)) return LeftLogFit::Applies;
  // Every frame is in the file the log was written for (wherever that is now): the log holds nothing
  // that file lacks, and applied here it would go over what this file changed since. An earlier layout's
  // record, which has no checksum, counts only for the file it names.
  const bool record_holds = left && (left->sealed || (left->database && file && *left->database == *file));
  if (record_holds && left->salts == salts && left->nbackfills >= s.commit_frame) return LeftLogFit::AllCopied;
  return logged ? LeftLogFit::Other : LeftLogFit::Applies;
}

}  // namespace quorl::core
