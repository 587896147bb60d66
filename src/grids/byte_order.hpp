// Fixed-width numbers read from byte buffers in a given byte order. Callers check bounds first.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace meridra::grids {

// Bytes 12 34 (hex) give 0x1234 big-endian and 0x3412 little-endian.
inline std::uint16_t load_u16(const std::uint8_t* p, bool big_endian) noexcept {
  return big_endian ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>((p[1] << 8) | p[0]);
}

// The bytes that land highest are widened to unsigned before their shift: as a plain int, a byte
// of 0x80 or more would run into the sign bit when moved up by 24.
inline std::uint32_t load_u32(const std::uint8_t* p, bool big_endian) noexcept {
  if (big_endian) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
  }
  return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

// Each half is already in the right order, so what remains is which half is high: the first four
// bytes if big-endian, else the last four.
inline std::uint64_t load_u64(const std::uint8_t* p, bool big_endian) noexcept {
  const std::uint64_t a = load_u32(p, big_endian);
  const std::uint64_t b = load_u32(p + 4, big_endian);
  return big_endian ? (a << 32) | b : (b << 32) | a;
}

inline float load_f32(const std::uint8_t* p, bool big_endian) noexcept {
  return std::bit_cast<float>(load_u32(p, big_endian));
}

inline double load_f64(const std::uint8_t* p, bool big_endian) noexcept {
  return std::bit_cast<double>(load_u64(p, big_endian));
}

}  // namespace meridra::grids
