/*
 * Encodes unsigned 64-bit integers as varints, sizing the result first and then filling it from
 * the last byte back to the first.
 */
#include "sql/core/types/varint.hpp"

#include "common/invariant.hpp"

namespace quorl::core {

std::size_t varint_len(std::uint64_t v) noexcept {
  // Eight groups of 7 bits hold 56 bits, so a value with a higher bit set needs the nine-byte
  // form.
  if (v >> 56) return 9;
  std::size_t n = 1;
  while (v >>= 7) ++n;
  return n;
}

std::size_t write_varint_to_slice(std::span<std::uint8_t> slice, std::uint64_t v) {
  const std::size_t n = varint_len(v);
  MERIDRA_INVARIANT(slice.size() >= n, "varint destination holds the whole varint");
  if (n == 9) {
    // Eight 7-bit groups carry bits 63..8; the ninth byte carries bits 7..0 whole.
    slice[8] = static_cast<std::uint8_t>(v & 0xFF);
    std::uint64_t rest = v >> 8;
    for (int i = 7; i >= 0; --i) {
      slice[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x80 | (rest & 0x7F));
      rest >>= 7;
    }
    return 9;
  }
  // For 300, n is 2: the last byte is 0x2C, and the first is 2 with the high bit set, 0x82.
  for (std::size_t i = n; i-- > 0;) {
    slice[i] = static_cast<std::uint8_t>((v & 0x7F) | (i + 1 < n ? 0x80 : 0));
    v >>= 7;
  }
  return n;
}

void write_varint(std::uint64_t v, std::vector<std::uint8_t>& out) {
  std::uint8_t buf[9];
  std::size_t n = write_varint_to_slice(buf, v);
  out.insert(out.end(), buf, buf + n);
}

}  // namespace quorl::core
