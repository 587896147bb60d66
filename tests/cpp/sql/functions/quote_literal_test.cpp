// quote() writes a value as the text of an SQL literal that reads back as the same value: an integer its
// digits, a real the shortest digits that read back as the same double (with a point or an exponent, so
// the literal is a real again), which is what writing rows out as SQL through quote() relies on.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../api/select_cases.hpp"

namespace quorl {
namespace {

using testing::expect_selects;
using testing::first_value;
using testing::query_text;

// The fewest significant digits of a decimal in scientific notation that reads back (by the C library's
// strtod, which rounds correctly) as x: the length of the shortest round-trip form.
int shortest_digits(double x) {
  for (int digits = 1; digits <= 17; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
    if (std::strtod(text, nullptr) == x) return digits;
  }
  return 17;
}

// The significant digits a literal's text spells: its mantissa without sign, point, leading and trailing
// zeros (at least one digit).
int spelled_digits(const std::string& literal) {
  std::string digits;
  for (char ch : literal.substr(0, literal.find_first_of("eE"))) {
    if (ch >= '0' && ch <= '9') digits += ch;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 1;
  const std::size_t last = digits.find_last_not_of('0');
  return static_cast<int>(last - first + 1);
}

// quote(x) for a real x through SQL: a text, the literal reads back as a real with the same bits, and it
// spells no more digits than the shortest round-trip form needs.
void expect_real_round_trip(Connection& c, double x, const std::string& origin) {
  const core::Value bound = core::Value::real(x);
  const core::Value quoted = first_value(c, "SELECT quote(?1)", &bound);
  ASSERT_TRUE(quoted.is_text()) << origin << ": " << quoted.debug();
  const std::string literal(quoted.text_bytes());
  const core::Value back = first_value(c, "SELECT " + literal);
  ASSERT_TRUE(back.is_float()) << origin << ": " << literal << " reads back as " << back.debug();
  EXPECT_EQ(std::bit_cast<std::uint64_t>(back.as_float()), std::bit_cast<std::uint64_t>(x))
      << origin << ": " << literal << " reads back as " << back.debug();
  if (std::isfinite(x)) {
    EXPECT_EQ(spelled_digits(literal), shortest_digits(x)) << origin << ": " << literal;
  }
}

TEST(QuoteLiteral, NumbersBecomeTextOfLiterals) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"typeof(quote(1.5)), typeof(quote(5)), typeof(quote(-0.0)), typeof(quote(1e999))", "text|text|text|text"},
      {"quote(5) = '5', quote(1.5) = '1.5', quote(-7) = '-7', quote(1.0) = '1.0'", "1|1|1|1"},
      {"quote(0.1 + 0.2), quote(1.0 / 3), quote(9007199254740993.0), quote(-0.0)",
       "0.30000000000000004|0.3333333333333333|9007199254740992.0|-0.0"},
      {"quote(1e308), quote(-1e-308), quote(5e-324), quote(1e999), quote(-1e999)",
       "1e+308|-1e-308|5e-324|1e999|-1e999"},
      {"quote(100.0), quote(1e16), quote(123456789012345680.0), quote(0.001)",
       "100.0|10000000000000000.0|123456789012345680.0|0.001"},
      {"quote(1e21), quote(1e20), quote(0.000001), quote(1.5e-7), quote(-2.5e-300)",
       "1e+21|100000000000000000000.0|0.000001|1.5e-07|-2.5e-300"},
      {"quote(9223372036854775807), quote(-9223372036854775808), quote(9223372036854775808)",
       "9223372036854775807|-9223372036854775808|9223372036854776000.0"},
      // Texts compare as texts: '10' sorts before '9'.
      {"min(quote(10), quote(9)), max(quote(10), quote(9)), quote(2) < quote(10)", "10|9|0"},
      {"quote(NULL), quote('it''s'), quote(x'0aff')", "NULL|'it''s'|X'0AFF'"},
  });
}

// Every real reads back from its quote() with its own bits, in the fewest digits: the cases the idiom of
// writing rows as SQL lost, the ends of the double range, and a sweep over random bit patterns.
TEST(QuoteLiteral, RealsReadBackAsTheSameDouble) {
  auto c = testing::memory_connection();
  const struct {
    const char* expr;
  } named[] = {{"0.1 + 0.2"}, {"1.0 / 3"}, {"9007199254740993.0"}, {"-0.0"}, {"0.0"}, {"1e308"}, {"-1e308"},
               {"1.7976931348623157e308"}, {"4.9e-324"}, {"2.2250738585072014e-308"}, {"1e-300"}, {"1e999"},
               {"-1e999"}, {"1e21"}, {"1e22"}, {"1e15"}, {"1e16"}, {"123456789012345680.0"}, {"2.5"},
               {"-1.5e-7"}, {"pi()"}, {"exp(1)"}, {"1e-5"}, {"1e-4"}, {"0.1"}, {"100.0"}, {"9223372036854775807.0"},
               {"-9223372036854775808.0"}, {"9223372036854775808"}, {"-9223372036854775809"}};
  for (const auto& k : named) {
    const core::Value v = first_value(*c, std::string("SELECT ") + k.expr);
    ASSERT_TRUE(v.is_float()) << k.expr << ": " << v.debug();
    expect_real_round_trip(*c, v.as_float(), k.expr);
  }
  std::mt19937_64 bits(95);
  std::uniform_real_distribution<double> fraction(-1e6, 1e6);
  for (int i = 0; i < 1500; ++i) {
    const double pattern = std::bit_cast<double>(bits());
    if (!std::isnan(pattern)) expect_real_round_trip(*c, pattern, "bits " + std::to_string(i));
    const double ordinary = std::round(fraction(bits) * 1000) / 1000;
    expect_real_round_trip(*c, ordinary, "thousandths " + std::to_string(i));
  }
}

// Integers read back as the same integers, to the ends of the 64-bit range.
TEST(QuoteLiteral, IntegersReadBackAsTheSameInteger) {
  auto c = testing::memory_connection();
  const std::int64_t cases[] = {0, 1, -1, 42, 9007199254740993, -9007199254740993,
                                std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() - 1,
                                std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1};
  for (std::int64_t i : cases) {
    const core::Value bound = core::Value::integer(i);
    const core::Value quoted = first_value(*c, "SELECT quote(?1)", &bound);
    ASSERT_TRUE(quoted.is_text()) << i;
    EXPECT_EQ(std::string(quoted.text_bytes()), std::to_string(i));
    const core::Value back = first_value(*c, "SELECT " + std::string(quoted.text_bytes()));
    ASSERT_TRUE(back.is_integer()) << i << ": " << back.debug();
    EXPECT_EQ(back.as_integer(), i);
  }
}

// Rows written out as INSERT statements through quote() and read back into another table are the same
// rows: a join on the real column finds every one.
TEST(QuoteLiteral, RowsWrittenAsSqlReadBackWhole) {
  auto c = testing::memory_connection();
  const char* setup[] = {"CREATE TABLE t(x REAL, y)", "CREATE TABLE u(x REAL, y)",
                         "INSERT INTO t VALUES (0.1 + 0.2, 1), (1.0 / 3, 2.5), (9007199254740993.0, 'a'), "
                         "(-0.0, 9223372036854775807), (1e308, -9223372036854775808), (5e-324, NULL)"};
  for (const char* sql : setup) ASSERT_EQ(query_text(*c, sql), "") << sql;
  auto inserts =
      testing::query_rows(*c, "SELECT 'INSERT INTO u VALUES (' || quote(x) || ', ' || quote(y) || ')' FROM t");
  ASSERT_TRUE(inserts.ok());
  ASSERT_EQ(inserts->size(), 6u);
  for (const std::string& sql : *inserts) ASSERT_EQ(query_text(*c, sql), "") << sql;
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t JOIN u ON t.x = u.x AND t.y IS u.y AND typeof(t.y) = typeof(u.y)"),
            "6");
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t JOIN u ON quote(t.x) = quote(u.x)"), "6");
}

// A text holding NUL characters, which no SQL literal can hold, reads back from its quote() whole and
// equal, as a text: quote() writes the runs between the NULs as literals and the NULs as char(0), one
// concat() over them however many there are; and rows written out as SQL keep such texts whole.
TEST(QuoteLiteral, TextsWithNulCharactersReadBackWhole) {
  auto c = testing::memory_connection();
  using namespace std::string_literals;
  const std::string texts[] = {"a\0b"s, "\0"s, "\0\0x"s, "x\0"s, "it's\0\0'q'"s, "\0a\0\0b\0"s,
                               "\xC3\xA9\0\xE2\x82\xAC"s, std::string(3000, '\0') + "end",
                               [] {
                                 std::string many;
                                 for (int i = 0; i < 2000; ++i) many += "r\0"s;
                                 return many;
                               }()};
  for (const std::string& t : texts) {
    const core::Value bound = core::Value::text(t);
    const core::Value quoted = first_value(*c, "SELECT quote(?1)", &bound);
    ASSERT_TRUE(quoted.is_text()) << quoted.debug();
    const std::string sql(quoted.text_bytes());
    EXPECT_EQ(sql.find('\0'), std::string::npos) << sql;
    const core::Value back = first_value(*c, "SELECT " + sql);
    ASSERT_TRUE(back.is_text()) << sql << " reads back as " << back.debug();
    EXPECT_EQ(std::string(back.text_bytes()), t) << sql;
  }
  expect_selects(*c, {
      {"quote('a' || char(0) || 'b'), quote(char(0)), quote(char(0, 0) || 'it''s' || char(0))",
       "concat('a',char(0),'b')|char(0)|concat(char(0,0),'it''s',char(0))"},
      {"typeof(quote('a' || char(0))), length(CAST(concat('a',char(0),'b') AS BLOB)), quote('ab')", "text|3|'ab'"},
  });
  ASSERT_EQ(query_text(*c, "CREATE TABLE t(x TEXT)"), "");
  ASSERT_EQ(query_text(*c, "CREATE TABLE u(x TEXT)"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES ('a' || char(0) || 'b'), (char(0)), ('plain'), (NULL)"), "");
  auto inserts = testing::query_rows(*c, "SELECT 'INSERT INTO u VALUES (' || quote(x) || ')' FROM t");
  ASSERT_TRUE(inserts.ok());
  for (const std::string& sql : *inserts) ASSERT_EQ(query_text(*c, sql), "") << sql;
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t JOIN u ON t.x = u.x AND length(CAST(t.x AS BLOB)) = "
                           "length(CAST(u.x AS BLOB))"),
            "3");
}

}  // namespace
}  // namespace quorl
