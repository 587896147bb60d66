/*
 * Checks how a raw engine value becomes a typed SqlValue under the declared type of its column.
 * The type name, matched without regard to case, picks a conversion, and the storage kind of the
 * value decides whether that conversion applies. A value that does not fit its type comes back as
 * the plain value of its storage kind rather than as an error.
 */
#include "sql/compat/typed_value.hpp"

#include <gtest/gtest.h>

namespace strellum {
namespace {

using namespace sql_value;

// One day in microseconds, the unit of Timestamp: 86,400 seconds times 1,000,000.
constexpr std::int64_t kDay = 86'400'000'000;

TEST(TypedValue, IntegersByDeclaredType) {
  struct Case { const char* type; SqlValue want; };
  // Under a date or time type an integer is taken as the raw count. Under UUID it stays I64, and
  // so it does under "dat", because a type name has to match in full.
  const Case cases[] = {
      {"datetime", SqlValue{Timestamp{5}}}, {"TIMESTAMPTZ", SqlValue{Timestamp{5}}}, {"DATE", SqlValue{Date{5}}},
      {"time", SqlValue{Time{5}}},          {"INTEGER", SqlValue{I64{5}}},           {"UUID", SqlValue{I64{5}}},
      {"dat", SqlValue{I64{5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(typed_value(WrapperValue::integer(5), c.type), c.want) << c.type;
  EXPECT_EQ(typed_value(WrapperValue::integer(5), std::nullopt), SqlValue{I64{5}});
  // A date keeps the low 32 bits of the count.
  EXPECT_EQ(typed_value(WrapperValue::integer(0x1'0000'0003), "date"), SqlValue{Date{3}});
  // A real or a NULL keeps its kind even under a date type.
  EXPECT_EQ(typed_value(WrapperValue::real(1.5), "DATE"), SqlValue{F64{1.5}});
  EXPECT_EQ(typed_value(WrapperValue::null(), "DATE"), SqlValue{Null{}});
}

TEST(TypedValue, TextsParseOrStayText) {
  struct Case { const char* type; const char* text; SqlValue want; };
  // Fractions are cut to microseconds, not rounded: 23:59:59.9999999 on the last day of 1969 is
  // -1,000,000 + 999,999 = -1, where rounding would give 0. 12:30:00 is 45,000 seconds, so
  // 45,000,000,000. A text must parse to its end and name a real moment: a trailing space, 30
  // February or 24:00:00 leaves it text.
  const Case cases[] = {
      {"TIMESTAMP", "1970-01-02 00:00:01.5", SqlValue{Timestamp{kDay + 1'500'000}}},
      {"TIMESTAMP", "1970-01-01T00:00:00", SqlValue{Timestamp{0}}},
      {"TIMESTAMP", "1969-12-31 23:59:59.9999999", SqlValue{Timestamp{-100'000 + 99'999}}},
      {"TIMESTAMP", "not a date", SqlValue{Text{"not a date"}}},
      {"TIMESTAMP", "2024-02-30 00:00:00", SqlValue{Text{"2024-02-30 00:00:00"}}},
      {"DATE", "2000-03-01", SqlValue{Date{11017}}},
      {"DATE", "1969-12-31", SqlValue{Date{-1}}},
      {"DATE", "2000-03-01 ", SqlValue{Text{"2000-03-01 "}}},
      {"TIME", "12:30:00", SqlValue{Time{45'000'000'000}}},
      {"TIME", "12:30:00.25", SqlValue{Time{45'000'250'000}}},
      {"TIME", "24:00:00", SqlValue{Text{"24:00:00"}}},
      {"uuid", "01234567-89AB-CDEF-fedc-ba9876543210",
       SqlValue{Uuid{(static_cast<Uint128>(0x0123456789abcdefULL) << 64) | 0xfedcba9876543210ULL}}},
      {"UUID", "0123456789ABCDEFfedcba9876543210", SqlValue{Text{"0123456789ABCDEFfedcba9876543210"}}},
      {"UUID", "0123456-789AB-CDEF-fedc-ba9876543210", SqlValue{Text{"0123456-789AB-CDEF-fedc-ba9876543210"}}},
      // Only the hyphenated form: braces and the URN prefix, which the UUID extension reads, stay text here.
      {"UUID", "{01234567-89ab-cdef-fedc-ba9876543210}", SqlValue{Text{"{01234567-89ab-cdef-fedc-ba9876543210}"}}},
      {"UUID", "urn:uuid:01234567-89ab-cdef-fedc-ba9876543210",
       SqlValue{Text{"urn:uuid:01234567-89ab-cdef-fedc-ba9876543210"}}},
      // The digits read as one unsigned number: a plus sign at the very start counts as a zero digit, nowhere else.
      {"UUID", "+1234567-89ab-cdef-fedc-ba9876543210",
       SqlValue{Uuid{(static_cast<Uint128>(0x0123456789abcdefULL) << 64) | 0xfedcba9876543210ULL}}},
      {"UUID", "0+234567-89ab-cdef-fedc-ba9876543210", SqlValue{Text{"0+234567-89ab-cdef-fedc-ba9876543210"}}},
      {"TEXT", "2000-03-01", SqlValue{Text{"2000-03-01"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(typed_value(WrapperValue::text(c.text), c.type), c.want) << c.text;
}

TEST(TypedValue, UuidBlobs) {
  // The bytes are read with the most significant first, so a 1 in the last byte is the number 1.
  // Fifteen bytes are no UUID and stay a blob.
  std::vector<std::uint8_t> sixteen(16, 0);
  sixteen[15] = 1;
  EXPECT_EQ(typed_value(WrapperValue::blob(sixteen), "UUID"), SqlValue{Uuid{1}});
  std::vector<std::uint8_t> fifteen(15, 0);
  EXPECT_EQ(typed_value(WrapperValue::blob(fifteen), "UUID"), SqlValue{Blob{fifteen}});
  EXPECT_EQ(typed_value(WrapperValue::blob(sixteen), "BLOB"), SqlValue{Blob{sixteen}});
}

}  // namespace
}  // namespace strellum
