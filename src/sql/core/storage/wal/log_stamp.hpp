// What ties a log to the database file it was written for, held by the two files themselves: the file
// change counter of the database header (bytes 24..27 of page 1), here the file's stamp. A new database
// file gets a random stamp; the first commit of every log generation writes page 1 with the generation's
// stamp, derived from the stamp the file had as the generation began and the generation's salts, and a
// checkpoint copies page 1 before any other page. So a log names, in its first frame of page 1, the exact
// file state it began on: a file whose stamp is the generation's base stamp is that state (nothing has
// been copied into it since), one whose stamp is the generation's own holds only frames of this log, and
// any other file (made by the same statements, changed since by another log, restored from an older
// copy) is not the log's. Readers of the format only compare the counter, so its value is free.
// Thread-safety: no state of its own.
#pragma once

#include <cstdint>
#include <span>

namespace quorl::core {

// Where page 1 keeps the stamp (the file change counter).
inline constexpr std::size_t kStampOffset = 24;

// The stamp of the log generation under `salts` that begins on a file stamped `base`: another than
// `base`, never 0, and in practice another for every generation begun on the same file state.
std::uint32_t generation_stamp(std::uint32_t base, std::uint64_t salts);
// The stamp that a page 1 (at least 28 bytes of it) holds.
std::uint32_t stamp_of_page1(std::span<const std::uint8_t> page1);

}  // namespace quorl::core
