#include "sql/core/storage/wal/left_log.hpp"

#include <algorithm>
#include <vector>

#include "sql/core/storage/wal/log_stamp.hpp"
#include "sql/core/storage/wal/pages_found_check.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

// The stamp the log names its generation by: that of the page 1 of its first commit (every generation's
// first commit writes page 1 with the generation's own stamp). A page 1 that went to the log before that
// commit (taken there by a savepoint after a schema change, or out of a full cache) holds the stamp the
// file had, and one of a later commit may hold a stamp a checkpoint gave the file. A log of an earlier
// build, whose first commit may have changed no page 1, names the stamp its file had in any page 1.
EngineResult<std::optional<std::uint32_t>> logged_stamp(const WalShared& s, std::uint32_t page_size) {
  auto it = s.frame_cache.find(1);
  if (it == s.frame_cache.end() || it->second.empty()) return std::optional<std::uint32_t>{};
  const std::vector<std::uint64_t>& frames = it->second;
  auto past = std::upper_bound(frames.begin(), frames.end(), s.first_commit_frame);
  const std::uint64_t frame = past == frames.begin() ? frames.back() : *std::prev(past);
  std::vector<std::uint8_t> header(kStampOffset + 4, 0);
  MERIDRA_TRY(std::size_t n, s.file->pread(wal_frame_offset(frame, page_size) + kWalFrameHeaderSize, header));
  if (n < header.size()) return Err{EngineError::corrupt("the log ends inside a committed frame")};
  return std::optional<std::uint32_t>{stamp_of_page1(header)};
}

// What a file stamped `in_file` is to the generation under `salts` whose log names the stamp `logged` and
// holds commits up to `commit_frame`: none when it is no state of it.
struct StateOfGeneration {
  bool checked = true;         // false: a state an earlier build left, of which no page can be told
  std::uint64_t copying_to = 0;  // a checkpoint was copying frames up to it when it ended
};
std::optional<StateOfGeneration> state_of_generation(std::uint32_t in_file, std::uint32_t logged, std::uint64_t salts,
                                                     std::uint64_t commit_frame) {
  // The state the generation began on: nothing copied into it.
  if (generation_stamp(in_file, salts) == logged) return StateOfGeneration{};
  // The page 1 of the log copied as it stands, by an earlier build (or its file's constant stamp).
  if (in_file == logged) return StateOfGeneration{false, 0};
  for (std::uint64_t frame = 1; frame <= commit_frame; ++frame) {
    if (in_file == copied_stamp(salts, frame)) return StateOfGeneration{};
    if (in_file == copying_stamp(salts, frame)) return StateOfGeneration{true, frame};
  }
  return std::nullopt;
}

}  // namespace

EngineResult<LeftLogFit> fit_of_left_log(const WalShared& s, const std::optional<WalIndex::LeftBehind>& left,
                                         const std::vector<std::uint32_t>* pages_found,
                                         std::optional<FileIdentity> file, std::uint32_t page_size) {
  if (s.commit_frame == 0 || !s.database) return LeftLogFit::Applies;
  const std::uint64_t salts = s.commit_state().salts;
  MERIDRA_TRY(const std::optional<std::uint32_t> logged, logged_stamp(s, page_size));
  std::vector<std::uint8_t> page1(page_size, 0);
  MERIDRA_TRY(std::size_t held, s.database->read_page_raw(1, page1));
  (void)held;
  const std::uint32_t in_file = stamp_of_page1(page1);
  // The file as the generation began, or copied into by its checkpoints (part-way or whole to one of its
  // commits): the log's frames, copied again from the first, give it every commit. Unless a page the log
  // changed holds what neither the generation found nor the log wrote: something that never moves the
  // stamp changed the file since.
  if (logged) {
    if (const std::optional<StateOfGeneration> state = state_of_generation(in_file, *logged, salts, s.commit_frame)) {
      if (!state->checked || !pages_found || !left || !left->pages_found) return LeftLogFit::Applies;
      MERIDRA_TRY(const bool holds,
                  file_holds_pages_found(s, *left->pages_found, *pages_found, state->copying_to, page_size));
      return holds ? LeftLogFit::Applies : LeftLogFit::Other;
    }
  }
  // Every frame is in the file the log was written for (wherever that is now): the log holds nothing
  // that file lacks, and applied here it would go over what this file changed since. An earlier layout's
  // record, which has no checksum, counts only for the file it names.
  const bool record_holds = left && (left->sealed || (left->database && file && *left->database == *file));
  if (record_holds && left->salts == salts && left->nbackfills >= s.commit_frame) return LeftLogFit::AllCopied;
  return logged ? LeftLogFit::Other : LeftLogFit::Applies;
}

}  // namespace quorl::core
