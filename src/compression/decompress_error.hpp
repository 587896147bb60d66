// DecompressError: the error value of the dunmarch compression library. Sixteen variants; the deflate
// decoder raises only some of them, the rest belong to the library's other formats.
#pragma once

#include <cstdint>
#include <string>

namespace dunmarch {

class DecompressError {
 public:
  enum class Kind : std::uint8_t {
    Io,
    InvalidMagic,
    UnsupportedMethod,
    CrcMismatch,
    InvalidHuffmanCode,
    CorruptedData,
    InvalidHeader,
    UnexpectedEof,
    BufferTooSmall,
    InvalidDistance,
    PathTraversal,
    ZipBomb,
    EntryNotFound,
    EncodingError,
    Cancelled,
    MemoryBudgetExceeded,
  };

  static DecompressError io(std::string text) { return {Kind::Io, 0, 0, std::move(text)}; }
  static DecompressError unsupported_method(std::string method) {
    return {Kind::UnsupportedMethod, 0, 0, std::move(method)};
  }
  static DecompressError crc_mismatch(std::uint32_t expected, std::uint32_t computed) {
    return {Kind::CrcMismatch, expected, computed, {}};
  }
  static DecompressError invalid_huffman_code(std::uint64_t bit_position) {
    return {Kind::InvalidHuffmanCode, bit_position, 0, {}};
  }
  static DecompressError corrupted(std::uint64_t offset, std::string message) {
    return {Kind::CorruptedData, offset, 0, std::move(message)};
  }
  static DecompressError invalid_header(std::string message) { return {Kind::InvalidHeader, 0, 0, std::move(message)}; }
  static DecompressError unexpected_eof(std::uint64_t expected) { return {Kind::UnexpectedEof, expected, 0, {}}; }
  static DecompressError invalid_distance(std::uint64_t distance, std::uint64_t history) {
    return {Kind::InvalidDistance, distance, history, {}};
  }
  static DecompressError memory_budget_exceeded(std::uint64_t budget, std::uint64_t requested) {
    return {Kind::MemoryBudgetExceeded, budget, requested, {}};
  }

  Kind kind() const noexcept { return kind_; }
  // The first and second numeric fields in declaration order (offset, bit_position, expected, distance ...).
  std::uint64_t first() const noexcept { return first_; }
  std::uint64_t second() const noexcept { return second_; }
  // The text field (message, method, or the I/O error text).
  const std::string& text() const noexcept { return text_; }

  // Display text: the message of InvalidHeader / CorruptedData / UnsupportedMethod, a short description
  // otherwise.
  std::string message() const;
  // Debug text: the variant name followed by its named fields.
  std::string debug() const;

  bool operator==(const DecompressError&) const = default;

 private:
  DecompressError(Kind k, std::uint64_t a, std::uint64_t b, std::string t)
      : kind_(k), first_(a), second_(b), text_(std::move(t)) {}
  Kind kind_;
  std::uint64_t first_;
  std::uint64_t second_;
  std::string text_;
};

}  // namespace dunmarch
