#include "sql/core/types/record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sql/core/types/index_key.hpp"
#include "sql/core/types/serial_type.hpp"
#include "sql/core/types/varint.hpp"

namespace quorl::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Varint, EncodingsAndRoundTrip) {
  struct Case { std::uint64_t value; Bytes bytes; };
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}},
      {(1ULL << 56) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {1ULL << 56, {0x80, 0xC0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
      {~0ULL, Bytes(9, 0xFF)},
  };
  for (const Case& c : cases) {
    Bytes out;
    write_varint(c.value, out);
    EXPECT_EQ(out, c.bytes) << c.value;
    EXPECT_EQ(varint_len(c.value), c.bytes.size());
    auto back = read_varint(c.bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->value, c.value);
    EXPECT_EQ(back->length, c.bytes.size());
    // Cut short by one byte, it does not read.
    EXPECT_FALSE(read_varint(std::span(c.bytes).first(c.bytes.size() - 1)).has_value());
  }
  const std::size_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (std::size_t n : lengths) {
    EXPECT_EQ(varint_len((1ULL << (7 * n)) - 1), n);
    EXPECT_EQ(varint_len(1ULL << (7 * n)), n == 8 ? 9u : n + 1);
  }
}

TEST(SerialType, IntegersTakeTheSmallestWidth) {
  struct Case { std::int64_t value; std::uint64_t type; };
  const Case cases[] = {
      {0, 8}, {1, 9}, {2, 1}, {-1, 1}, {127, 1}, {128, 2}, {-129, 2}, {32768, 3}, {8388608, 4},
      {2147483648LL, 5}, {140737488355328LL, 6}, {std::numeric_limits<std::int64_t>::min(), 6},
  };
  for (const Case& c : cases) EXPECT_EQ(serial_type::of_value(Value::integer(c.value)), c.type) << c.value;
  EXPECT_EQ(serial_type::of_value(Value::text("")), 13u);
  EXPECT_EQ(serial_type::of_value(Value::blob({})), 12u);
  EXPECT_EQ(serial_type::of_value(Value::text("abc")), 19u);
  EXPECT_EQ(serial_type::size(5), 6u);
  EXPECT_EQ(serial_type::size(19), 3u);
  EXPECT_EQ(serial_type::size(18), 3u);
}

TEST(Record, BuildsExactBytes) {
  ImmutableRecord empty = ImmutableRecord::from_values(std::span<const Value>());
  EXPECT_EQ(Bytes(empty.payload().begin(), empty.payload().end()), Bytes{0x01});
  const Value values[] = {Value::integer(-1), Value::null(), Value::text("hi"), Value::integer(1), Value::real(1.0)};
  ImmutableRecord rec = ImmutableRecord::from_values(values);
  const Bytes expected = {0x06, 0x01, 0x00, 0x11, 0x09, 0x07, 0xFF, 'h', 'i', 0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(rec.payload().begin(), rec.payload().end()), expected);
  EXPECT_FALSE(rec.recreating());
}

TEST(Record, HeaderSizeCountsItsOwnVarint) {
  // 126 one-byte serial types: header size 127 in one byte. 127 of them: header size 129 in two bytes.
  for (auto [columns, header, prefix] : {std::tuple{126, 127, 1}, std::tuple{127, 129, 2}}) {
    std::vector<Value> nulls(static_cast<std::size_t>(columns));
    ImmutableRecord rec = ImmutableRecord::from_values(nulls);
    ASSERT_EQ(rec.payload().size(), static_cast<std::size_t>(header));
    auto h = read_varint(rec.payload());
    EXPECT_EQ(h->value, static_cast<std::uint64_t>(header));
    EXPECT_EQ(h->length, static_cast<std::size_t>(prefix));
  }
  // A 16382-byte header of serial types needs a 3-byte header size: 16385.
  std::vector<Value> blobs(8191, Value::blob(Bytes(100, 1)));  // serial type 212: 2 bytes each
  ImmutableRecord rec = ImmutableRecord::from_values(blobs);
  EXPECT_EQ(read_varint(rec.payload())->value, 16385u);
}

TEST(Record, RoundTripsValuesExceptTheSubtype) {
  const std::int64_t ints[] = {0, 1, 2, -1, 127, 128, -129, 32768, 8388608, -8388609, 2147483648LL,
                               140737488355328LL, std::numeric_limits<std::int64_t>::min(),
                               std::numeric_limits<std::int64_t>::max()};
  std::vector<Value> values;
  for (std::int64_t i : ints) values.push_back(Value::integer(i));
  values.push_back(Value::real(-2.5));
  values.push_back(Value::real(std::nan("")));
  values.push_back(Value::text("json", TextSubtype::Json));
  values.push_back(Value::text(""));
  values.push_back(Value::blob({0, 255}));
  values.push_back(Value::null());
  ImmutableRecord built = ImmutableRecord::from_values(values);
  ImmutableRecord read;
  ASSERT_TRUE(read_record(built.payload(), read).ok());
  EXPECT_TRUE(read.recreating());
  ASSERT_EQ(read.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    Value back = read.get(i).to_owned();
    if (values[i].is_float() && std::isnan(values[i].as_float())) {
      // A NaN is no SQL value: its bytes read back as NULL.
      EXPECT_TRUE(back.is_null()) << back.debug();
      continue;
    }
    EXPECT_TRUE(back.eq(values[i]) || (back.is_null() && values[i].is_null())) << i << " " << back.debug();
    if (back.is_text()) {
      EXPECT_EQ(back.as_text().subtype, TextSubtype::Text);
    }
  }
  EXPECT_EQ(built.get(values.size() - 4).as_text().subtype, TextSubtype::Json);
}

TEST(Record, CopyRepointsIntoTheCopy) {
  const Value values[] = {Value::text("abc"), Value::blob({9, 8})};
  auto copy = std::make_unique<ImmutableRecord>();
  {
    ImmutableRecord original = ImmutableRecord::from_values(values);
    *copy = original;
  }
  EXPECT_EQ(copy->get(0).as_text().bytes, "abc");
  EXPECT_EQ(copy->get(1).as_blob()[1], 8);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(copy->get(0).as_text().bytes.data()),
            copy->payload().data() + 3);
  EXPECT_EQ(
      copy->debug(),
      "ImmutableRecord { values: [Text { data: \"abc\", truncated: false }, Blob { data: [9, 8], truncated: false }], "
      "recreating: false }");
}

TEST(Record, MalformedPayloadsGiveTheirCorruptTexts) {
  struct Case { Bytes payload; const char* message; };
  const Case cases[] = {
      {{}, "Invalid varint"},
      {{0x00}, "Invalid record header size"},
      {{0x02, 0x0A}, "Invalid serial type: 10"},
      {{0x02, 0x0B}, "Invalid serial type: 11"},
      {{0x02, 0x15, 'a', 'b'}, "Invalid String value, length 2 < expected length 4"},
      {{0x09, 0x01}, "Invalid varint"},           // header larger than the payload
      // A header that ends past the payload, with columns whose bodies would start beyond it: nothing
      // is decoded from past the payload (an address-sanitizer build reports any such read).
      {{0x7F, 0x13, 0x0E, 0x07, 0x06}, "Invalid varint"},
      {{0x81, 0x00, 0x17, 0x13}, "Invalid varint"},
      {{0x20, 0x0A}, "Invalid serial type: 10"},  // the header is still checked first
      {{0x02, 0x81}, "Invalid varint"},           // payload ends inside a serial type
      {{0x02, 0x81, 0x00}, "Invalid record header size"},  // serial type runs past the header
      {{0x81}, "Invalid varint"},
      {{0x02, 0x01}, "Invalid UInt8 value"},
      {{0x02, 0x02, 0}, "Invalid BEInt16 value"},
      {{0x02, 0x03, 0, 0}, "Invalid BEInt24 value"},
      {{0x02, 0x04, 0, 0, 0}, "Invalid BEInt32 value"},
      {{0x02, 0x05, 0, 0, 0, 0, 0}, "Invalid BEInt48 value"},
      {{0x02, 0x06, 0, 0, 0, 0, 0, 0, 0}, "Invalid BEInt64 value"},
      {{0x02, 0x07, 0, 0, 0}, "Invalid BEFloat64 value"},
      {{0x02, 0x10, 1}, "Invalid Blob value"},
      {{0x03, 0x01, 0x0A}, "Invalid serial type: 10"},  // the header is checked before any body
      {{0x0A, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x0D},
       "Invalid String value, length 0 < expected length 72057594037927936"},
  };
  for (const Case& c : cases) {
    ImmutableRecord rec;
    EngineStatus st = read_record(c.payload, rec);
    ASSERT_FALSE(st.ok()) << c.message;
    EXPECT_EQ(st.error().kind(), EngineError::Kind::Corrupt);
    EXPECT_EQ(st.error().message(), c.message);
  }
}

TEST(Record, DecodesEdgeLayouts) {
  ImmutableRecord rec;
  ASSERT_TRUE(read_record(Bytes{0x01}, rec).ok());
  EXPECT_EQ(rec.size(), 0u);
  // Bytes after the last body belong to no column; 8 and 9 have no body.
  ASSERT_TRUE(read_record(Bytes{0x04, 0x08, 0x09, 0x01, 0x80, 0xAA, 0xBB}, rec).ok());
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec.get(0).as_integer(), 0);
  EXPECT_EQ(rec.get(1).as_integer(), 1);
  EXPECT_EQ(rec.get(2).as_integer(), -128);
  // Text bytes are not validated here.
  ASSERT_TRUE(read_record(Bytes{0x02, 0x0F, 0xFF}, rec).ok());
  EXPECT_EQ(rec.get(0).as_text().bytes, "\xFF");
}

// A scan decodes every row into the same record: each row must show exactly its own columns, whatever
// the previous row held (more columns, fewer, long columns with two-byte serial types) and after a
// damaged row, whose error is the one a fresh record gives.
TEST(Record, ReusedRecordShowsEachRowAlone) {
  const std::string long_text(100, 'x');  // serial type 213: two header bytes
  struct Row { std::vector<Value> values; Bytes damaged; };
  const Row rows[] = {
      {{Value::integer(7), Value::text("abc"), Value::real(1.5), Value::null(), Value::blob({4, 5})}, {}},
      {{Value::text("z")}, {}},
      {{Value::integer(-300), Value::text(long_text), Value::integer(1)}, {}},
      {{}, {0x03, 0x01, 0x15, 0x05, 'a'}},  // short text body after a sound integer
      {{Value::integer(0), Value::text("de")}, {}},
      {{}, {0x03, 0x01, 0x0A, 0x05}},       // reserved serial type in the second column
      {{}, {}},                             // a record of no columns, as {0x01}
      {{Value::blob({}), Value::integer(std::int64_t{1} << 40), Value::text(long_text)}, {}},
  };
  ImmutableRecord reused;
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    if (!row.damaged.empty()) {
      ImmutableRecord fresh;
      EngineStatus expected = read_record(row.damaged, fresh);
      ASSERT_FALSE(expected.ok()) << r;
      EngineStatus got = read_record(row.damaged, reused);
      ASSERT_FALSE(got.ok()) << r;
      EXPECT_EQ(got.error(), expected.error()) << r;
      continue;
    }
    ImmutableRecord built = ImmutableRecord::from_values(row.values);
    ASSERT_TRUE(read_record(built.payload(), reused).ok()) << r;
    ASSERT_EQ(reused.size(), row.values.size()) << r;
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      Value back = reused.get(i).to_owned();
      EXPECT_TRUE(back.eq(row.values[i]) || (back.is_null() && row.values[i].is_null())) << r << "/" << i;
    }
  }
}

// Every truncation and every single-byte change of a valid payload decodes or fails cleanly.
TEST(Record, NoPayloadReadsOutOfBounds) {
  const Value values[] = {Value::integer(300), Value::text("hello"), Value::real(0.5), Value::blob({1, 2, 3})};
  ImmutableRecord built = ImmutableRecord::from_values(values);
  Bytes good(built.payload().begin(), built.payload().end());
  ImmutableRecord rec;
  for (std::size_t n = 0; n <= good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    (void)read_record(cut, rec);
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (int b = 0; b < 256; ++b) {
      Bytes bad = good;
      bad[i] = static_cast<std::uint8_t>(b);
      if (read_record(bad, rec).ok()) {
        for (const ValueRef& v : rec.values()) (void)v.to_owned();
      }
    }
  }
}

TEST(IndexKey, CollationsDescendingAndKinds) {
  auto key = [](std::initializer_list<ValueRef> v) { return std::vector<ValueRef>(v); };
  const Collation nocase[] = {Collation::NoCase};
  const std::uint8_t blob_bytes[] = {0};
  struct Case {
    std::vector<ValueRef> a, b;
    std::vector<bool> descending;
    std::vector<Collation> collations;
    std::strong_ordering expected;
  };
  const Case cases[] = {
      {key({ValueRef::integer(1), ValueRef::text("a")}),
       key({ValueRef::integer(2), ValueRef::text("a")}),
       {true},
       {},
       std::strong_ordering::greater},
      {key({ValueRef::integer(1), ValueRef::text("a")}),
       key({ValueRef::integer(2), ValueRef::text("a")}),
       {},
       {},
       std::strong_ordering::less},
      {key({ValueRef::text("ABC")}), key({ValueRef::text("abc")}), {}, {nocase[0]}, std::strong_ordering::equal},
      {key({ValueRef::text("ABC")}), key({ValueRef::text("abc")}), {}, {}, std::strong_ordering::less},
      {key({ValueRef::text("zzz")}), key({ValueRef::blob(blob_bytes)}), {}, {nocase[0]}, std::strong_ordering::less},
      {key({ValueRef::integer(5), ValueRef::text("x")}),
       key({ValueRef::integer(5), ValueRef::text("y")}),
       {false, true},
       {},
       std::strong_ordering::greater},
      {key({ValueRef::null()}), key({ValueRef::null()}), {true}, {}, std::strong_ordering::equal},
      {key({ValueRef::real(std::nan(""))}), key({ValueRef::integer(-100)}), {}, {}, std::strong_ordering::less},
      {key({ValueRef::real(std::nan(""))}), key({ValueRef::real(std::nan(""))}), {}, {}, std::strong_ordering::equal},
      {key({}), key({}), {}, {}, std::strong_ordering::equal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_index_keys(c.a, c.b, c.descending, c.collations), c.expected);
    // The same order read lazily from the stored record of the left key (a stored NaN reads as NULL,
    // below).
    std::vector<Value> owned;
    for (const ValueRef& v : c.a) owned.push_back(v.to_owned());
    const auto is_nan = [](const Value& v) { return v.is_float() && std::isnan(v.as_float()); };
    if (std::any_of(owned.begin(), owned.end(), is_nan)) continue;
    ImmutableRecord stored = ImmutableRecord::from_values(owned);
    EXPECT_EQ(compare_index_record(stored.payload(), c.b, c.descending, c.collations), c.expected);
  }
  // A NaN stored by another program compares as the NULL it reads as.
  const std::vector<Value> nan_entry = {Value::real(std::nan("")), Value::integer(7)};
  const ImmutableRecord stored_nan = ImmutableRecord::from_values(nan_entry);
  EXPECT_EQ(compare_index_record(stored_nan.payload(), key({ValueRef::null(), ValueRef::integer(7)}), {}, {}),
            std::strong_ordering::equal);
  EXPECT_EQ(compare_index_record(stored_nan.payload(), key({ValueRef::integer(-100)}), {}, {}),
            std::strong_ordering::less);
  // A key of more than 64 columns keeps the direction of every column.
  std::vector<ValueRef> a(66, ValueRef::integer(0));
  std::vector<ValueRef> b = a;
  b[65] = ValueRef::integer(1);
  EXPECT_EQ(compare_index_keys(a, b, std::vector<bool>(66, true), {}), std::strong_ordering::greater);
  EXPECT_EQ(compare_index_keys(a, b, std::vector<bool>(65, true), {}), std::strong_ordering::less);
}

// A stored index record is decoded only as far as the comparison needs: damage after the deciding
// column goes unread, damage before it, or a record shorter than the key, gives no order.
TEST(IndexKey, StoredRecordsCompareLazily) {
  const std::vector<ValueRef> key{ValueRef::integer(7), ValueRef::text("m")};
  // Header: size 4, an 8-bit integer, a 1-byte text, then a 2-byte text whose body is missing.
  const Bytes damaged_tail{0x04, 0x01, 0x0F, 0x11, 0x07, 'a'};
  EXPECT_EQ(compare_index_record(damaged_tail, key, {}, {}), std::strong_ordering::less);
  const Bytes short_second{0x03, 0x01, 0x11, 0x07, 'a'};
  EXPECT_EQ(compare_index_record(short_second, key, {}, {}), std::nullopt);
  const Bytes reserved_first{0x02, 0x0A};
  EXPECT_EQ(compare_index_record(reserved_first, key, {}, {}), std::nullopt);
  const Bytes one_column{0x02, 0x01, 0x07};
  EXPECT_EQ(compare_index_record(one_column, key, {}, {}), std::nullopt);
  // A prefix of the record's columns is a key of its own; the rowid after it is not read.
  EXPECT_EQ(compare_index_record(one_column, std::span(key).first(1), {}, {}), std::strong_ordering::equal);
  EXPECT_EQ(compare_index_record(Bytes{0x01}, std::span(key).first(0), {}, {}), std::strong_ordering::equal);
}

}  // namespace
}  // namespace quorl::core
