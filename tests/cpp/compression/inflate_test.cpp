#include "compression/inflate.hpp"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "compression/huffman.hpp"

namespace dunmarch {
namespace {

#include "zlib_vectors.inc"

using Bytes = std::vector<std::uint8_t>;
using Kind = DecompressError::Kind;

template <std::size_t N>
Bytes bytes(const unsigned char (&a)[N]) { return Bytes(a, a + N); }

// Packs (value, bit count) pairs least significant bit first, as deflate stores them.
using BitFields = std::vector<std::pair<std::uint32_t, unsigned>>;

// A Huffman code as it stands in the stream: deflate sends codes most significant bit first.
std::uint32_t reverse_code(std::uint32_t code, unsigned len) {
  std::uint32_t r = 0;
  for (unsigned i = 0; i < len; ++i) r = (r << 1) | ((code >> i) & 1);
  return r;
}

Bytes pack_bits(const BitFields& fields) {
  Bytes out;
  std::uint64_t acc = 0;
  unsigned n = 0;
  for (auto [v, bits] : fields) {
    acc |= static_cast<std::uint64_t>(v) << n;
    n += bits;
    while (n >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  if (n > 0) out.push_back(static_cast<std::uint8_t>(acc));
  return out;
}

Bytes zlib_wrap(const Bytes& deflate, std::uint32_t adler) {
  Bytes out = {0x78, 0x9C};
  out.insert(out.end(), deflate.begin(), deflate.end());
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(adler >> s));
  return out;
}

TEST(Zlib, DecodesStoredFixedAndDynamicStreams) {
  const Bytes sample = bytes(kSample);
  for (const Bytes& stream : {bytes(kZlib0), bytes(kZlib1), bytes(kZlib9)}) {
    auto r = zlib_decompress(stream);
    ASSERT_TRUE(r.ok()) << r.error().debug();
    EXPECT_EQ(*r, sample);
  }
  auto fixed = zlib_decompress(bytes(kFixed));
  ASSERT_TRUE(fixed.ok());
  EXPECT_EQ(std::string(fixed->begin(), fixed->end()), "hello hello hello hello");
}

TEST(Zlib, EmptyStreams) {
  EXPECT_TRUE(zlib_decompress(Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01})->empty());
  EXPECT_TRUE(zlib_decompress(Bytes{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01})->empty());
}

TEST(Zlib, HeaderChecksInOrder) {
  struct Case { Bytes data; Kind kind; const char* text; };
  const Case cases[] = {
      {{0x78, 0x9C, 0x03, 0x00, 0x00}, Kind::InvalidHeader, "zlib data too short"},
      {{0x79, 0x9C, 0x03, 0x00, 0x00, 0x00}, Kind::InvalidHeader, "unsupported compression method"},
      {{0x88, 0x00, 0x03, 0x00, 0x00, 0x00}, Kind::InvalidHeader, "invalid window size"},
      {{0x78, 0x9D, 0x03, 0x00, 0x00, 0x00}, Kind::InvalidHeader, "zlib header check failed"},
      {{0x78, 0xBB, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, Kind::UnsupportedMethod,
       "preset dictionary required - use zlib_decompress_with_dict"},
  };
  for (const Case& c : cases) {
    auto r = zlib_decompress(c.data);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().text(), c.text);
  }
}

TEST(Zlib, ChecksumAndCorruptBlocks) {
  Bytes bad = bytes(kZlib9);
  bad.back() ^= 1;
  EXPECT_EQ(zlib_decompress(bad).error().kind(), Kind::CrcMismatch);

  // Stored block whose NLEN is not the complement of LEN.
  auto r = zlib_decompress(zlib_wrap(Bytes{0x01, 0x05, 0x00, 0x00, 0x00}, 1));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Kind::CorruptedData);
  EXPECT_EQ(r.error().text(), "LEN/NLEN mismatch: 5 vs 65535");

  // Stored block that claims more bytes than there are.
  auto io = inflate(Bytes{0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'});
  EXPECT_EQ(io.error().kind(), Kind::Io);

  // Reserved block type.
  EXPECT_EQ(inflate(pack_bits({{1, 1}, {3, 2}})).error().text(), "Reserved block type 3");

  // Dynamic block whose first code-length symbol is 16: code-length code with only symbols 16 and 0
  // (lengths 1 each; 16 is first in the transmitted order, 0 fourth).
  Bytes dyn = pack_bits({{1, 1}, {2, 2}, {0, 5}, {0, 5}, {0, 4}, {1, 3}, {0, 3}, {0, 3}, {1, 3}, {1, 1}});
  auto d = inflate(dyn);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().text(), "Code 16 at start of lengths");

  // Code 18 (11+ zeros) running past the end of the 258 + 1 lengths: symbols 0 and 18 coded with 1 bit.
  Bytes over = pack_bits({{1, 1}, {2, 2}, {0, 5}, {0, 5}, {0, 4}, {0, 3}, {0, 3}, {1, 3}, {1, 3},
                          {0, 1}, {1, 1}, {127, 7}, {1, 1}, {127, 7}, {1, 1}, {127, 7}});
  auto o = inflate(over);
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error().text(), "Code length overflow");
}

TEST(Inflate, MatchCopies) {
  // Fixed block: literal 'a', then a match of length 258 at distance 1 (symbol 285 = 11000101 in 8 bits,
  // distance code 0 = 00000), then end of block.
  const std::uint32_t lit_a = reverse_code(0x30 + 'a', 8);
  const std::uint32_t len285 = reverse_code(0xC0 + (285 - 280), 8);
  Bytes block = pack_bits({{1, 1}, {1, 2}, {lit_a, 8}, {len285, 8}, {0, 5}, {0, 7}});
  auto r = inflate(block);
  ASSERT_TRUE(r.ok()) << r.error().debug();
  EXPECT_EQ(*r, Bytes(259, 'a'));

  // Distance 2 with nothing but one byte of history.
  Bytes far = pack_bits({{1, 1}, {1, 2}, {lit_a, 8}, {reverse_code(1, 7), 7}, {reverse_code(1, 5), 5}, {0, 7}});
  auto f = inflate(far);
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().kind(), Kind::InvalidDistance);
  EXPECT_EQ(f.error().first(), 2u);
  EXPECT_EQ(f.error().second(), 1u);
}

TEST(Inflate, OutputLimitStopsExpandingStreams) {
  // A fixed block: one literal then 1000 matches of length 258 at distance 1 (13 bits each).
  BitFields fields = {{1, 1}, {1, 2}, {reverse_code(0x30, 8), 8}};
  for (int i = 0; i < 1000; ++i) {
    fields.push_back({reverse_code(0xC0 + 5, 8), 8});
    fields.push_back({0, 5});
  }
  fields.push_back({0, 7});
  const Bytes bomb = pack_bits(fields);
  EXPECT_EQ(inflate(bomb)->size(), 258001u);
  auto limited = inflate(bomb, 10000);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error().kind(), Kind::MemoryBudgetExceeded);
  EXPECT_TRUE(inflate(bomb, 258001).ok());
}

TEST(Huffman, ConstructionErrors) {
  EXPECT_EQ(HuffmanTable::build(Bytes{}, false).error().text(), "Empty code lengths");
  EXPECT_EQ(HuffmanTable::build(Bytes{1, 16}, false).error().text(), "Code length 16 exceeds maximum 15");
  EXPECT_EQ(HuffmanTable::build(Bytes{1, 1, 1}, false).error().text(), "Over-subscribed Huffman tree");
  EXPECT_EQ(HuffmanTable::build(Bytes{1, 2}, true).error().text(), "Incomplete code-length Huffman code");
  EXPECT_TRUE(HuffmanTable::build(Bytes{1, 2}, false).ok());
  EXPECT_TRUE(HuffmanTable::build(Bytes{0, 0}, true)->empty());
}

TEST(Zlib, TruncatedAndMutatedStreamsFailCleanly) {
  const Bytes good = bytes(kZlib9);
  for (std::size_t n = 0; n < good.size(); n += 7) {
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(zlib_decompress(cut).ok()) << n;
  }
  std::mt19937 rng(12345);
  for (int i = 0; i < 3000; ++i) {
    Bytes m = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips; ++k) m[rng() % m.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
    (void)zlib_decompress(m);  // any result, never a crash or an out-of-bounds read
  }
}

}  // namespace
}  // namespace dunmarch
