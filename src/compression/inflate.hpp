// Deflate (RFC 1951) and zlib (RFC 1950) decoding of whole buffers in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "compression/bitstream.hpp"

namespace dunmarch {

// Upper bound of one match copy, and so of what a single hostile length can ask for.
inline constexpr std::uint64_t kMatchBudget = 268435456;

// No limit on the decoded size beyond the memory available.
inline constexpr std::uint64_t kUnlimitedOutput = ~std::uint64_t{0};

// Decodes raw deflate data. Output beyond max_output bytes fails with MemoryBudgetExceeded, so a caller
// that knows what a stream must produce is safe from a small stream that inflates without end.
DResult<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> data,
                                           std::uint64_t max_output = kUnlimitedOutput);

// Unwraps and decodes a zlib stream (header checks, deflate body, Adler-32 trailer).
DResult<std::vector<std::uint8_t>> zlib_decompress(std::span<const std::uint8_t> data,
                                                   std::uint64_t max_output = kUnlimitedOutput);

// Adler-32 of RFC 1950, starting from 1.
std::uint32_t adler32(std::span<const std::uint8_t> data);

}  // namespace dunmarch
