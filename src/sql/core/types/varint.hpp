// The variable-length integers of the record and B-tree cell formats: 1 to 9 bytes, big-endian groups
// of 7 bits with the high bit set on every byte but the last, and a ninth byte that carries 8 bits whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorl::core {

struct Varint {
  std::uint64_t value;
  std::size_t length;  // bytes read, 1 to 9
};

// Number of bytes the varint of v takes.
std::size_t varint_len(std::uint64_t v) noexcept;

// Appends the varint of v.
void write_varint(std::uint64_t v, std::vector<std::uint8_t>& out);

// Writes the varint of v at the start of `slice` and returns its length.
// requires: slice.size() >= varint_len(v) (9 always suffices)
std::size_t write_varint_to_slice(std::span<std::uint8_t> slice, std::uint64_t v);

// Reads a varint at the start of `bytes`; none when the bytes end inside it (or are empty).
// Inline: every cell and record read decodes several.
inline std::optional<Varint> read_varint(std::span<const std::uint8_t> bytes) noexcept {
  // Most varints are one byte (serial types, small sizes and rowids) or two (rowids below 16384).
  const std::size_t n = bytes.size();
  if (n >= 1 && bytes[0] < 0x80) return Varint{bytes[0], 1};
  if (n >= 2 && bytes[1] < 0x80) return Varint{(std::uint64_t{bytes[0] & 0x7Fu} << 7) | bytes[1], 2};
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i >= bytes.size()) return std::nullopt;
    v = (v << 7) | (bytes[i] & 0x7F);
    if (!(bytes[i] & 0x80)) return Varint{v, i + 1};
  }
  if (bytes.size() < 9) return std::nullopt;
  return Varint{(v << 8) | bytes[8], 9};
}

}  // namespace quorl::core
