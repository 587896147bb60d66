// What a log generation found in the database file: a checksum of each page its commits changed, as the
// page was in the file before the generation's first frame of it (WalIndex::PagesFound keeps them). A
// program that never moves the file's stamp (an earlier build, another program of the format, a hand
// edit) may change the file while the log and its index are moved away; moved back, the log would be
// applied over that change. Every page the log changes holds, in a file that only this log and its
// checkpoints changed since the generation began, what the generation found or one of the log's frames
// of it: a page that holds neither was changed by something else.
// Thread-safety: no state of its own.
#pragma once

#include <cstdint>
#include <span>

namespace quorl::core {

// The checksum of page `page` holding `bytes` (a whole page): page 1 without its stamp and version-valid-for
// number, which a checkpoint sets (log_stamp.hpp).
std::uint32_t page_found_checksum(std::uint64_t page, std::span<const std::uint8_t> bytes);
// What stands for a page that the generation found past the end of the file, where the file held none of
// it: the page then still lies past the end, or reads as zeros (a later page was copied in), or holds a
// frame of the log. (A checksum of bytes that happens to be this value still counts as one.)
inline constexpr std::uint32_t kNothingFound = 0;

}  // namespace quorl::core
