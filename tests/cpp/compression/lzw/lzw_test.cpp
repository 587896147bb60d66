/*
 * Checks the LZW decoder on hand-packed codes, on its width limits and on a long round trip. Codes
 * are packed most significant bit first by the shared test encoders, and the expected output
 * length given to the decoder decides when it stops.
 */
#include "compression/lzw/decoder.hpp"

#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../test_encoders.hpp"

namespace dunmarch {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pack(std::initializer_list<std::pair<std::uint32_t, unsigned>> codes) {
  return meridra::test::pack_codes_msb(codes);
}

TEST(Lzw, SmallStreams) {
  EXPECT_TRUE(lzw_decode(Bytes{0xFF}, 0)->empty());
  auto eof = lzw_decode(Bytes{}, 3);
  ASSERT_FALSE(eof.ok());
  EXPECT_EQ(eof.error().kind(), LzwError::Kind::UnexpectedEof);
  EXPECT_EQ(eof.error().value(), 0u);

  // Without earlier data the table has no entry 258 yet, so the code cannot be resolved.
  auto bad = lzw_decode(pack({{258, 9}}), 3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), LzwError::Kind::InvalidCode);
  EXPECT_EQ(bad.error().value(), 258u);

  // Code 258 is used before it is complete: it stands for the previous string plus its own first
  // byte, so 65 is followed by 65, 65.
  auto kwk = lzw_decode(pack({{256, 9}, {65, 9}, {258, 9}}), 3);
  ASSERT_TRUE(kwk.ok());
  EXPECT_EQ(*kwk, (Bytes{65, 65, 65}));

  // Output cut to the expected length; the end code after it is never needed.
  auto cut = lzw_decode(pack({{65, 9}, {66, 9}, {258, 9}}), 3);
  ASSERT_TRUE(cut.ok());
  // The last code stands for 65, 66, which would make four bytes; the fourth is dropped.
  EXPECT_EQ(*cut, (Bytes{65, 66, 65}));

  // An end code first gives a short result.
  EXPECT_EQ(lzw_decode(pack({{65, 9}, {257, 9}}), 5)->size(), 1u);
}

TEST(Lzw, ConfigurationChecks) {
  EXPECT_EQ(LzwDecoder::create({true, true, 8, 12}).error().value(), 8u);
  EXPECT_EQ(LzwDecoder::create({true, true, 10, 9}).error().value(), 10u);
  EXPECT_EQ(LzwDecoder::create({true, true, 9, 13}).error().value(), 13u);
  auto d = LzwDecoder::create({false, true, 9, 12});
  ASSERT_TRUE(d.ok());
  auto r = d->decode(pack({{256, 9}}), 2);
  EXPECT_EQ(r.error().kind(), LzwError::Kind::ClearCodeNotAllowed);
  EXPECT_EQ(r.error().value(), 9u);
}

TEST(Lzw, RoundTripsThroughWidthChangesAndTableResets) {
  // The fixed seed makes a failing round repeat.
  std::mt19937 rng(99);
  Bytes data;
  // Low-entropy data grows the table through every width and past 4096 codes.
  for (int i = 0; i < 200000; ++i) data.push_back(static_cast<std::uint8_t>("abcdefgh"[rng() % 8]));
  const Bytes stream = meridra::test::encode_lzw(data);
  auto r = lzw_decode(stream, data.size());
  ASSERT_TRUE(r.ok()) << r.error().debug();
  EXPECT_EQ(*r, data);
  // Mutations fail or decode, never crash.
  for (int i = 0; i < 500; ++i) {
    Bytes m(stream.begin(), stream.begin() + 400);
    m[rng() % m.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
    (void)lzw_decode(m, 2000);
  }
}

}  // namespace
}  // namespace dunmarch
