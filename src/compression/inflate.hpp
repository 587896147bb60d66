// Deflate (RFC 1951) and zlib (RFC 1950) decoding of whole buffers in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "compression/bitstream.hpp"

namespace dunmarch {

// Upper bound of one match copy, and so of what a single hostile length can ask for.
inline constexpr std::uint64_t kMatchBudget = 268435456;

// Decodes raw deflate data.
DResult<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> data);

// Unwraps and decodes a zlib stream (header checks, deflate body, Adler-32 trailer).
DResult<std::vector<std::uint8_t>> zlib_decompress(std::span<const std::uint8_t> data);

// Adler-32 of RFC 1950, starting from 1.
std::uint32_t adler32(std::span<const std::uint8_t> data);

}  // namespace dunmarch
