/*
 * Checks how JSONB element headers are written, read and replaced. The first byte holds the
 * element type in its low four bits and a size class in its high four: up to 11 is the payload
 * size itself, while 12, 13 and 14 announce one, two or four size bytes, highest byte first. The
 * tests write headers and read them back, feed in damaged ones, walk a root array, and change
 * headers inside a buffer, where the payload has to move when the width changes.
 */
#include "sql/core/json/jsonb/types.hpp"

#include "json_test_util.hpp"

namespace quorl::core {
namespace {

using json_test::bytes;
using json_test::jsonb;

TEST(JsonbHeader, SmallestSizeClassRoundTrips) {
  struct Case { std::uint64_t size; std::uint8_t len; };
  // The sizes lie on both sides of each class limit, and len counts the first byte too: 11 fits in
  // one byte, 12 needs two, 256 needs three and 65536 needs five.
  for (const Case c : {Case{0, 1}, {11, 1}, {12, 2}, {255, 2}, {256, 3}, {65535, 3}, {65536, 5}, {0xFFFFFFFFull, 5}}) {
    auto h = write_jsonb_header(c.size, JsonbElementType::Text);
    ASSERT_TRUE(h.ok()) << c.size;
    EXPECT_EQ(h->len, c.len) << c.size;
    // Only the first len bytes of the array are the header, so the rest is left out of the buffer.
    JsonbValue buf(h->bytes.begin(), h->bytes.begin() + h->len);
    auto back = read_jsonb_header(buf, 0);
    ASSERT_TRUE(back.ok()) << c.size;
    EXPECT_EQ(back->payload_size, c.size);
    EXPECT_EQ(back->header_len, c.len);
    EXPECT_EQ(back->element_type, JsonbElementType::Text);
  }
  auto h300 = write_jsonb_header(300, JsonbElementType::Text);
  // 300 is 0x012C: 0xD7 joins the two-byte class (D) with the text type (7), and 01 2C follows.
  EXPECT_EQ(JsonbValue(h300->bytes.begin(), h300->bytes.begin() + 3), bytes({0xD7, 0x01, 0x2C}));
  // 2^32 is the first size that four bytes cannot hold.
  EXPECT_EQ(write_jsonb_header(0x100000000ull, JsonbElementType::Text).error().message(),
            "Payload size too large for encoding");
}

TEST(JsonbHeader, ReaderFaults) {
  struct Case { JsonbValue buf; std::uint64_t pos; const char* message; };
  const Case cases[] = {
      {{}, 0, "Failed to read header byte"},
      {bytes({0x00}), 1, "Failed to read header byte"},
      {bytes({0xF7}), 0, "Invalid JSONB header size marker: 15"},
      {bytes({0x0D}), 0, "Invalid element type: 13"},
      {bytes({0xFD}), 0, "Invalid element type: 13"},  // the type is checked before the size class
      {bytes({0xC7}), 0, "Failed to read 1-byte size"},
      {bytes({0xD7, 0x01}), 0, "Failed to read header size"},
      {bytes({0xE7, 0, 0, 1}), 0, "Failed to read header size"},
  };
  for (const Case& c : cases) {
    auto r = read_jsonb_header(c.buf, c.pos);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().kind(), EngineError::Kind::ParseError);
    EXPECT_EQ(r.error().message(), c.message);
  }
  // A larger class than needed is read normally.
  auto big = read_jsonb_header(bytes({0xD7, 0x00, 0x03, 'a', 'b', 'c'}), 0);
  // The size 3 would fit in the first byte but is written in two more, so the payload starts at
  // header_len, a place that cannot be worked out from the size alone.
  EXPECT_EQ(big->payload_size, 3u);
  EXPECT_EQ(big->header_len, 3);
}

TEST(JsonbHeader, RootCheckAndArrayLength) {
  EXPECT_EQ(*check_jsonb_root(bytes({0x0B})), JsonbElementType::Array);
  EXPECT_EQ(*check_jsonb_root(bytes({0x13, '1', 0xFF})), JsonbElementType::Int);  // bytes after the root are ignored
  EXPECT_EQ(check_jsonb_root(bytes({0x13})).error().message(), "malformed JSON");  // payload missing
  EXPECT_EQ(check_jsonb_root(bytes({0xFD})).error().message(), "malformed JSON");  // header faults too
  EXPECT_EQ(check_jsonb_root({}).error().message(), "malformed JSON");

  EXPECT_EQ(*jsonb_root_array_length(bytes({0x0B})), 0u);
  EXPECT_EQ(*jsonb_root_array_length(jsonb("{\"a\":1}")), 0u);
  // The inner array counts as one element; its own children are skipped.
  EXPECT_EQ(*jsonb_root_array_length(jsonb("[1,[2,3]]")), 2u);
  // A child that runs past its array (and past the buffer) is malformed.
  EXPECT_EQ(jsonb_root_array_length(bytes({0x2B, 0x23, '1'})).error().message(), "malformed JSON");
  EXPECT_EQ(jsonb_root_array_length(bytes({0x2B, 0x33, '1', '2'})).error().message(), "malformed JSON");

  EXPECT_EQ(jsonb_checked_end(10, 4, 6).value(), 10u);
  EXPECT_FALSE(jsonb_checked_end(10, 4, 7).ok());
  // 5 plus the largest 64-bit value wraps round to 4, which would look like a valid end inside the
  // buffer, so the check must not rely on the plain sum.
  EXPECT_FALSE(jsonb_checked_end(10, 5, ~std::uint64_t{0}).ok());
}

TEST(JsonbHeader, PlacingGrowsAndShrinksInPlace) {
  // A placeholder over a 12-byte payload becomes a two-byte header, the payload shifted right.
  JsonbValue buf = bytes({0x0B});
  for (int i = 0; i < 12; ++i) buf.push_back(0x00);
  // The call returns the length of the header it wrote. With false as last argument the one byte
  // at the position is taken as a placeholder; with true, as below, a whole existing header is
  // replaced, whatever its width.
  ASSERT_EQ(*place_jsonb_header(buf, 0, JsonbElementType::Array, 12, false), 2u);
  ASSERT_EQ(buf.size(), 14u);
  EXPECT_EQ(buf[0], 0xCB);
  EXPECT_EQ(buf[1], 12);
  // The twelve zero bytes are twelve nulls, so the count shows that the shifted payload is whole.
  EXPECT_EQ(*jsonb_root_array_length(buf), 12u);

  // Replacing a two-byte header for a 5-byte payload removes one byte.
  JsonbValue two = bytes({0xCB, 0x05, 0, 0, 0, 0, 0});
  ASSERT_EQ(*place_jsonb_header(two, 0, JsonbElementType::Array, 5, true), 1u);
  EXPECT_EQ(two, bytes({0x5B, 0, 0, 0, 0, 0}));

  // Appending at the end, and the faults.
  JsonbValue tail = bytes({0x00});
  EXPECT_EQ(*place_jsonb_header(tail, 1, JsonbElementType::Text, 300, false), 3u);
  EXPECT_EQ(tail, bytes({0x00, 0xD7, 0x01, 0x2C}));
  // Position 9 lies past the end of the four-byte buffer. Placing at the end itself, as above, is
  // an append.
  EXPECT_EQ(place_jsonb_header(tail, 9, JsonbElementType::Text, 1, false).error().message(), "malformed JSON");
  EXPECT_EQ(place_jsonb_header(tail, 0, JsonbElementType::Text, 0x100000000ull, false).error().message(),
            "malformed JSON");
}

}  // namespace
}  // namespace quorl::core
