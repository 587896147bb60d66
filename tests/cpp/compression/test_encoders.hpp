// Encoders for building test files: TIFF LZW, and zlib streams of stored or fixed-Huffman deflate blocks.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace meridra::test {

using Bytes = std::vector<std::uint8_t>;

// Packs (code, width) pairs most significant bit first, as TIFF LZW stores them.
inline Bytes pack_codes_msb(const std::vector<std::pair<std::uint32_t, unsigned>>& codes) {
  Bytes out;
  std::uint64_t acc = 0;
  unsigned n = 0;
  for (auto [c, w] : codes) {
    acc = (acc << w) | c;
    n += w;
    while (n >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc >> (n - 8)));
      n -= 8;
    }
  }
  if (n > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
  return out;
}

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
  return pack_codes_msb(codes);
}

// The zlib trailer: the Adler-32 checksum of the uncompressed data, big-endian.
inline void append_adler32(Bytes& out, const Bytes& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : data) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(adler >> s));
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
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < data.size());
  append_adler32(out, data);
  return out;
}

// A zlib stream of one deflate block with the fixed Huffman codes, matching repeats greedily through a
// one-entry-per-hash table (distances up to 32768, lengths 3 to 258).
inline Bytes encode_zlib_fixed(const Bytes& data) {
  Bytes out = {0x78, 0x01};
  std::uint32_t acc = 0;
  int nbits = 0;
  auto bits = [&](std::uint32_t v, int n) {  // least significant bit first
    acc |= v << nbits;
    nbits += n;
    while (nbits >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      nbits -= 8;
    }
  };
  auto code = [&](std::uint32_t c, int n) {  // Huffman codes go most significant bit first
    std::uint32_t r = 0;
    for (int i = 0; i < n; ++i) r |= ((c >> i) & 1u) << (n - 1 - i);
    bits(r, n);
  };
  auto symbol = [&](int sym) {
    if (sym < 144) code(0x30 + sym, 8);
    else if (sym < 256) code(0x190 + sym - 144, 9);
    else if (sym < 280) code(sym - 256, 7);
    else code(0xC0 + sym - 280, 8);
  };
  static constexpr int kLenBase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                     35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr int kLenExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr int kDistBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr int kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  bits(1, 1);  // final block
  bits(1, 2);  // fixed Huffman codes
  std::vector<std::int64_t> head(1 << 15, -1);
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t len = 0, dist = 0;
    if (i + 3 <= data.size()) {
      const std::uint32_t h = ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & 0x7FFF;
      const std::int64_t cand = head[h];
      head[h] = static_cast<std::int64_t>(i);
      if (cand >= 0 && i - static_cast<std::size_t>(cand) <= 32768) {
        const std::size_t c = static_cast<std::size_t>(cand);
        while (len < 258 && i + len < data.size() && data[c + len] == data[i + len]) ++len;
        dist = i - c;
      }
    }
    if (len < 3) {
      symbol(data[i]);
      ++i;
      continue;
    }
    int lc = 28;
    while (kLenBase[lc] > static_cast<int>(len)) --lc;
    symbol(257 + lc);
    bits(static_cast<std::uint32_t>(len - kLenBase[lc]), kLenExtra[lc]);
    int dc = 29;
    while (kDistBase[dc] > static_cast<int>(dist)) --dc;
    code(static_cast<std::uint32_t>(dc), 5);
    bits(static_cast<std::uint32_t>(dist - kDistBase[dc]), kDistExtra[dc]);
    i += len;
  }
  symbol(256);
  if (nbits > 0) bits(0, 8 - nbits);
  append_adler32(out, data);
  return out;
}

}  // namespace meridra::test
