/*
 * Pins down how SQL values are printed, compared and copied, and how text collations order
 * strings. Tables of literal cases are built into Value objects and run through display_text, eq
 * and the compare functions, with the expected result beside each input. Ordering is checked on
 * owned values and on borrowed ValueRef views of the same values, so both paths must agree.
 * Integer against float gets its own table, where the low-level comparison, both argument orders
 * and equality must tell one story. The tests share no state and can run in any order.
 */
#include "sql/core/types/value.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sql/core/types/collation.hpp"
#include "sql/core/types/value_order.hpp"
#include "sql/core/types/value_ref.hpp"

namespace quorl::core {
namespace {

// Floats print with at most 15 significant digits, so 0.1 + 0.2 gives 0.3 and 5.000000000000001
// gives 5.0. Plain notation still holds at 1e14, while 1e15 switches to an exponent. The exponent
// forms are irregular and must stay exact: e-05 has two digits, but 1e-10 prints as e-010 and the
// smallest denormal as e-0324. Negative zero loses its sign and NaN prints as empty text.
TEST(ValueText, FloatTextForms) {
  struct Case { double value; const char* text; };
  const Case cases[] = {
      {1.0, "1.0"},
      {0.1 + 0.2, "0.3"},
      {2.0 / 3, "0.666666666666667"},
      {3.141592653589793, "3.14159265358979"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1.5e-10, "1.5e-010"},
      {1e-10, "1e-010"},
      {1e15, "1e+15"},
      {2.5e300, "2.5e+300"},
      {123456789012345678.0, "1.23456789012346e+17"},
      {100000000000000.0, "100000000000000.0"},
      {100000000000000.25, "100000000000000"},
      {1234567890123.001, "1234567890123"},
      {5.000000000000001, "5.0"},
      {-12.0, "-12.0"},
      {-0.5, "-0.5"},
      {-0.0, "0.0"},
      {0.0, "0.0"},
      {std::numeric_limits<double>::max(), "1.79769313486232e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-0324"},
      {std::numeric_limits<double>::infinity(), "Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::nan(""), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Value::real(c.value).display_text(), c.text) << c.text;
}

TEST(ValueText, OtherKinds) {
  EXPECT_EQ(Value::null().display_text(), "");
  // The magnitude of the smallest integer does not fit in int64_t, so a formatter that negates
  // first would overflow here.
  EXPECT_EQ(Value::integer(std::numeric_limits<std::int64_t>::min()).display_text(), "-9223372036854775808");
  EXPECT_EQ(Value::text("a\xff").display_text(), "a\xff");  // text bytes as they are
  // A byte that is not valid UTF-8 becomes U+FFFD, whose encoding is EF BF BD, when a blob is
  // displayed.
  EXPECT_EQ(Value::blob({'h', 'i', 0xff}).display_text(), "hi\xEF\xBF\xBD");
}

// This equality differs from the SQL = operator: NULL equals NULL here. Kinds other than the two
// numeric ones never match across in these cases, so text 1 is not integer 1, and a text's subtype
// is ignored.
TEST(ValueEquality, CrossKindAndSubtype) {
  EXPECT_TRUE(Value::null().eq(Value::null()));
  EXPECT_FALSE(Value::integer(9007199254740993).eq(Value::real(9007199254740992.0)));
  EXPECT_TRUE(Value::integer(9007199254740992).eq(Value::real(9007199254740992.0)));
  // The largest int64_t is 2^63 - 1, which rounds to 2^63 as a double, so comparing through a
  // double would wrongly report equality.
  EXPECT_FALSE(Value::real(9223372036854775808.0).eq(Value::integer(std::numeric_limits<std::int64_t>::max())));
  EXPECT_TRUE(Value::real(-0.0).eq(Value::real(0.0)));
  EXPECT_FALSE(Value::real(std::nan("")).eq(Value::real(std::nan(""))));
  EXPECT_TRUE(Value::text("ab", TextSubtype::Json).eq(Value::text("ab")));
  EXPECT_FALSE(Value::text("ab").eq(Value::blob({'a', 'b'})));
  EXPECT_FALSE(Value::integer(1).eq(Value::text("1")));
  EXPECT_FALSE(Value::null().eq(Value::integer(0)));
}

// Kind decides first: NULL, then numbers, then text, then blobs. A NaN is unordered only against
// another number; against NULL or text its rank as a number still gives an answer. Within text and
// blobs, a strict prefix sorts first.
TEST(ValueOrder, RanksAndPayloads) {
  const double nan = std::nan("");
  struct Case { Value a; Value b; std::partial_ordering expected; };
  const Case cases[] = {
      {Value::null(), Value::null(), std::partial_ordering::equivalent},
      {Value::null(), Value::integer(-5), std::partial_ordering::less},
      {Value::integer(9007199254740993), Value::real(9007199254740992.0), std::partial_ordering::greater},
      {Value::integer(2), Value::real(1.5), std::partial_ordering::greater},
      {Value::real(nan), Value::integer(1), std::partial_ordering::unordered},
      {Value::real(nan), Value::real(nan), std::partial_ordering::unordered},
      {Value::real(nan), Value::text(""), std::partial_ordering::less},
      {Value::real(nan), Value::null(), std::partial_ordering::greater},
      {Value::text("ab"), Value::text("abc"), std::partial_ordering::less},
      {Value::text("b"), Value::text("abc"), std::partial_ordering::greater},
      {Value::text("\xff"), Value::text("a"), std::partial_ordering::greater},  // bytes are unsigned
      {Value::text("zz"), Value::blob({}), std::partial_ordering::less},
      {Value::text("x", TextSubtype::Json), Value::text("x"), std::partial_ordering::equivalent},
      {Value::blob({1, 2}), Value::blob({1, 2, 0}), std::partial_ordering::less},
      {Value::integer(std::numeric_limits<std::int64_t>::max()),
       Value::integer(std::numeric_limits<std::int64_t>::max() - 1), std::partial_ordering::greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_values(c.a, c.b), c.expected) << c.a.debug() << " vs " << c.b.debug();
    EXPECT_EQ(compare_value_refs(ValueRef::of(c.a), ValueRef::of(c.b)), c.expected);
  }
}

// Integers meet floats by exact value. Through the nearest double, 2^53 + 1 would equal 2^53.0 and that
// equal 2^53 while the two integers differ, and an index ordered that way loses rows to its searches.
TEST(ValueOrder, IntegerAgainstFloatIsExact) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { std::int64_t i; double d; std::partial_ordering expected; };
  // The rows sit where shortcuts fail. Casting -9.3e18 or an infinity to int64_t is undefined
  // because they are out of range, and truncating -1.5 gives -1, so the dropped fraction must
  // still decide that -1 is greater.
  const Case cases[] = {
      {9007199254740993, 9007199254740992.0, std::partial_ordering::greater},
      {9007199254740991, 9007199254740992.0, std::partial_ordering::less},
      {9007199254740992, 9007199254740992.0, std::partial_ordering::equivalent},
      {max, 9223372036854775808.0, std::partial_ordering::less},
      {max - 1, 9223372036854775808.0, std::partial_ordering::less},
      {min, -9223372036854775808.0, std::partial_ordering::equivalent},
      {min + 1, -9223372036854775808.0, std::partial_ordering::greater},
      {min, -9.3e18, std::partial_ordering::greater},
      {max, inf, std::partial_ordering::less},
      {min, -inf, std::partial_ordering::greater},
      {1, 1.5, std::partial_ordering::less},
      {2, 1.5, std::partial_ordering::greater},
      {-1, -1.5, std::partial_ordering::greater},
      {-2, -1.5, std::partial_ordering::less},
      {0, -0.0, std::partial_ordering::equivalent},
      {0, 1e-300, std::partial_ordering::less},
      {0, std::nan(""), std::partial_ordering::unordered},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_integer_float(c.i, c.d), c.expected) << c.i << " vs " << c.d;
    const Value i = Value::integer(c.i);
    const Value d = Value::real(c.d);
    EXPECT_EQ(compare_values(i, d), c.expected) << c.i << " vs " << c.d;
    // Comparing 0 with an ordering reverses it: less becomes greater, while equivalent and
    // unordered stay as they are. That is the result swapped arguments must give.
    EXPECT_EQ(compare_values(d, i), 0 <=> c.expected) << c.d << " vs " << c.i;
    // An unordered result compared with 0 is false, so the NaN row also demands that eq reports
    // false.
    EXPECT_EQ(i.eq(d), c.expected == 0) << c.i << " vs " << c.d;
  }
  // The order is transitive around 2^53: the two integers keep their places on both sides of the float.
  const Value a = Value::integer(9007199254740992), b = Value::real(9007199254740992.0),
              c = Value::integer(9007199254740993);
  EXPECT_EQ(compare_values_total(a, b), std::strong_ordering::equal);
  EXPECT_EQ(compare_values_total(b, c), std::strong_ordering::less);
  EXPECT_EQ(compare_values_total(a, c), std::strong_ordering::less);
}

TEST(ValueRef, ToOwnedCopiesBytesAndKeepsSubtype) {
  std::string bytes = "json";
  Value owned = ValueRef::text(bytes, TextSubtype::Json).to_owned();
  // Changing the source after the copy proves that the owned value has its own bytes; a shared
  // buffer would now read Xson.
  bytes[0] = 'X';
  EXPECT_EQ(owned.text_bytes(), "json");
  EXPECT_EQ(owned.as_text().subtype, TextSubtype::Json);
  const std::uint8_t raw[] = {1, 2};
  EXPECT_EQ(ValueRef::blob(raw).to_owned().as_blob(), (Blob{1, 2}));
  EXPECT_EQ(ValueRef::real(2.5).to_owned().as_float(), 2.5);
}

TEST(ValueDebug, Forms) {
  EXPECT_EQ(Value::integer(5).debug(), "Integer(5)");
  EXPECT_EQ(Value::null().debug(), "Null");
  EXPECT_EQ(Value::real(2.0).debug(), "Float(2.0)");
  EXPECT_EQ(Value::text("a\"b").debug(), "Text(Text { value: \"a\\\"b\", subtype: Text })");
  EXPECT_EQ(Value::blob({1, 2}).debug(), "Blob([1, 2])");
  std::string long_text(300, 'x');
  // The text preview holds at most 256 bytes, so 44 of these 300 are dropped and the flag says so.
  EXPECT_EQ(ValueRef::text(long_text).debug(), "Text { data: \"" + std::string(256, 'x') + "\", truncated: true }");
  // A preview that would end inside a UTF-8 character stops before it.
  std::string accents = std::string(255, 'a') + "\xC3\xA9";
  // The accented letter fills bytes 255 and 256, counted from 0. A cut at 256 bytes would keep
  // only its first half, so the preview ends at 255.
  EXPECT_EQ(ValueRef::text(accents).debug(), "Text { data: \"" + std::string(255, 'a') + "\", truncated: true }");
  std::vector<std::uint8_t> blob(40, 7);
  // Only the flag is checked for blobs: 40 bytes must exceed the preview, but its exact limit is
  // not fixed here.
  EXPECT_NE(ValueRef::blob(blob).debug().find("truncated: true"), std::string::npos);
  EXPECT_EQ(value_type_name(ValueType::Float), std::string("REAL"));
  EXPECT_EQ(value_type_name(ValueType::Error), std::string("ERROR"));
}

TEST(Collation, NamesCompareAndLookup) {
  EXPECT_EQ(collation_to_string(Collation::NoCase, "x"), "NoCase");
  // The second argument is used only when no collation is given.
  EXPECT_EQ(collation_to_string(std::nullopt, "fallback"), "fallback");
  EXPECT_EQ(compare_text(Collation::NoCase, "ABC", "abc"), std::strong_ordering::equal);
  EXPECT_EQ(compare_text(Collation::Binary, "ABC", "abc"), std::strong_ordering::less);
  EXPECT_EQ(compare_text(Collation::Rtrim, "a  ", "a"), std::strong_ordering::equal);
  // Rtrim drops trailing spaces only. The tab ends the run, so nothing is trimmed and the longer
  // text sorts after its prefix.
  EXPECT_EQ(compare_text(Collation::Rtrim, "a \t", "a"), std::strong_ordering::greater);
  // Folding case makes ab a prefix of ABC and so less; by raw bytes, a (97) would sort after A
  // (65).
  EXPECT_EQ(compare_text(Collation::NoCase, "ab", "ABC"), std::strong_ordering::less);
  // Lookup ignores letter case, as the mixed and upper case spellings here show.
  EXPECT_EQ(*collation_from_name("NoCase"), Collation::NoCase);
  EXPECT_EQ(*collation_from_name("RTRIM"), Collation::Rtrim);
  auto bad = collation_from_name("french");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().to_string(), "Parse error: no such collation sequence: french");
}

}  // namespace
}  // namespace quorl::core

