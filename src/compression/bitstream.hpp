// BitReader: reads a deflate bit stream least significant bit first from a byte slice in memory, and
// counts the bits consumed (the position errors report).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "compression/decompress_error.hpp"

namespace dunmarch {

template <class T>
using DResult = meridra::common::Result<T, DecompressError>;

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

  // Tops the accumulator up as far as the input allows (never an error).
  void refill() noexcept {
    while (held_ <= 56 && pos_ < data_.size()) {
      acc_ |= static_cast<std::uint64_t>(data_[pos_++]) << held_;
      held_ += 8;
    }
  }
  unsigned held() const noexcept { return held_; }
  std::uint64_t peek() const noexcept { return acc_; }
  std::uint64_t consumed() const noexcept { return consumed_; }

  // requires: n <= held()
  void consume(unsigned n) noexcept {
    acc_ = n >= 64 ? 0 : acc_ >> n;
    held_ -= n;
    consumed_ += n;
  }

  // Reads n (0..32) bits; UnexpectedEof with the whole bytes still lacking when the input ends.
  DResult<std::uint32_t> bits(unsigned n) {
    if (held_ < n) refill();
    if (held_ < n) return meridra::common::Err{DecompressError::unexpected_eof((n - held_ + 7) / 8)};
    const std::uint32_t v = static_cast<std::uint32_t>(acc_ & ((std::uint64_t{1} << n) - 1));
    consume(n);
    return v;
  }

  // Drops the bits that remain of the current byte.
  void align_to_byte() noexcept { consume(held_ % 8); }

  // Copies n bytes, first those whole bytes still held, then from the input. False when the input has
  // fewer (nothing is guaranteed about out then).
  bool take_bytes(std::size_t n, std::uint8_t* out) noexcept {
    while (n > 0 && held_ >= 8) {
      *out++ = static_cast<std::uint8_t>(acc_ & 0xFF);
      consume(8);
      --n;
    }
    if (data_.size() - pos_ < n) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = data_[pos_ + i];
    pos_ += n;
    consumed_ += 8 * static_cast<std::uint64_t>(n);
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  std::uint64_t acc_ = 0;
  unsigned held_ = 0;
  std::uint64_t consumed_ = 0;
};

}  // namespace dunmarch
