// What ties a log to the database file it was written for, held by the two files themselves: the file
// change counter of the database header (bytes 24..27 of page 1), here the file's stamp. Every state of a
// file that a log can meet has a stamp of its own:
// - a new file gets a random stamp, and a file this build did not stamp (an earlier build's, another
//   program's, one whose counter was set by hand: stamps that other files share) gets one, written and
//   synced, before its first log generation here;
// - the first commit of every log generation writes page 1 with the generation's stamp, derived from the
//   stamp the file had as the generation began (its base) and the generation's salts: the log names, in
//   its first commit's page 1, the exact file state it began on;
// - a checkpoint that copies the log up to a commit first stamps the file as being copied to that commit,
//   and once every page is in the file (and synced) as holding the whole log to that commit. Only a file
//   that holds a generation whole to its last commit carries the stamp the next generation begins on; a
//   file copied part-way carries a stamp that only its own generation's log knows, and that log applied
//   whole again gives it every commit.
// Readers of the format only compare the counter, so its value is free; the version-valid-for number
// (bytes 92..95) follows it wherever it equalled it, so the header's page count stays vouched for.
// Thread-safety: no state of its own.
#pragma once

#include <cstdint>
#include <span>

namespace quorl::core {

// Where page 1 keeps the stamp (the file change counter), and the version-valid-for number.
inline constexpr std::size_t kStampOffset = 24;
inline constexpr std::size_t kVersionValidForOffset = 92;

// The stamp of the log generation under `salts` that begins on a file stamped `base`: another than
// `base`, never 0, and in practice another for every generation begun on the same file state.
std::uint32_t generation_stamp(std::uint32_t base, std::uint64_t salts);
// The stamps a checkpoint gives the file while it copies the generation under `salts` up to the commit
// frame `frame`, and once it holds every page of it: stamps of this build, each another.
std::uint32_t copying_stamp(std::uint64_t salts, std::uint64_t frame);
std::uint32_t copied_stamp(std::uint64_t salts, std::uint64_t frame);
// A stamp of this build for a file, from a random number.
std::uint32_t new_file_stamp(std::uint64_t random);
// Whether a file's stamp is one this build gives (new_file_stamp, copying_stamp, copied_stamp). A stamp
// that other programs leave (a counter they count up from 0 or 1) or one set by hand (0, 2^31, 2^32 - 1)
// is not; any other value is taken for one about once in 64 times.
bool stamped_by_this_build(std::uint32_t stamp);
// The stamp that a page 1 (at least 28 bytes of it) holds.
std::uint32_t stamp_of_page1(std::span<const std::uint8_t> page1);
// Gives a whole page 1 the stamp `stamp`, and its version-valid-for number too where it equalled the
// stamp it had.
void set_stamp_of_page1(std::span<std::uint8_t> page1, std::uint32_t stamp);

}  // namespace quorl::core
