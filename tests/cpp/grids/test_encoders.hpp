// Encoders for building test files: TIFF LZW and zlib streams of stored deflate blocks.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace meridra::test {

using Bytes = std::vector<std::uint8_t>;

// A plain TIFF LZW encoder for round trips (early change, clear at start and when the table is full).
inline Bytes encode_lzw(const Bytes& data) {
  std::vector<std::pair<std::uint32_t, unsigned>> codes;
  std::map<Bytes, std::uint32_t> table;
  auto reset = [&] {
    table.clear();
    for (unsigned c = 0; c < 256; ++c) table[Bytes{static_cast<std::uint8_t>(c)}] = c;
  };
  reset();
  std::uint32_t next = 258;
  unsigned width = 9;
  codes.push_back({256, width});
  Bytes w;
  for (std::uint8_t b : data) {
    Bytes wb = w;
    wb.push_back(b);
    if (table.count(wb)) {
      w = wb;
      continue;
    }
    codes.push_back({table[w], width});
    table[wb] = next++;
    // The decoder adds each entry one code later, so the encoder widens one entry later too.
    if (next >= (1u << width) && width < 12) ++width;
    if (next >= 4094) {
      codes.push_back({256, width});
      reset();
      next = 258;
      width = 9;
    }
    w = Bytes{b};
  }
  if (!w.empty()) codes.push_back({table[w], width});
  codes.push_back({257, width});
  Bytes out;
  std::uint64_t acc = 0;
  unsigned n = 0;
  for (auto [c, wd] : codes) {
    acc = (acc << wd) | c;
    n += wd;
    while (n >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc >> (n - 8)));
      n -= 8;
    }
  }
  if (n > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
  return out;
}

// A zlib stream of stored (uncompressed) deflate blocks.
inline Bytes encode_zlib_stored(const Bytes& data) {
  Bytes out = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, data.size() - pos);
    const bool last = pos + n == data.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    out.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos), data.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < data.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : data) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(adler >> s));
  return out;
}

}  // namespace meridra::test
