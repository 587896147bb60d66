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
std::optional<Varint> read_varint(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace quorl::core
