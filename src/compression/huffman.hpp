// HuffmanTable: the decoding table of one deflate alphabet (RFC 1951 canonical codes), with a primary
// lookup of at most 10 bits, secondary tables for longer codes and a bit-by-bit canonical fallback.
// Immutable after construction; may be shared between threads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "compression/bitstream.hpp"

namespace dunmarch {

class HuffmanTable {
 public:
  static constexpr unsigned kMaxBits = 15;

  // lengths: one code length per symbol, in symbol order. require_complete: the code must use every code
  // word (the code-length alphabet); literal and distance codes may be incomplete.
  static DResult<HuffmanTable> build(std::span<const std::uint8_t> lengths, bool require_complete);

  unsigned longest() const noexcept { return longest_; }
  bool empty() const noexcept { return longest_ == 0; }

  // Decodes one symbol from the reader.
  DResult<std::uint16_t> decode(BitReader& in) const;

 private:
  DResult<std::uint16_t> decode_canonical(BitReader& in) const;

  std::vector<std::uint32_t> lookup_;
  std::vector<std::uint16_t> sorted_;
  std::array<std::uint32_t, kMaxBits + 1> first_code_{};
  std::array<std::uint16_t, kMaxBits + 1> first_pos_{};
  std::array<std::uint16_t, kMaxBits + 1> count_{};
  unsigned symbols_ = 0;
  unsigned primary_bits_ = 0;
  std::uint32_t primary_mask_ = 0;
  unsigned longest_ = 0;
};

}  // namespace dunmarch
