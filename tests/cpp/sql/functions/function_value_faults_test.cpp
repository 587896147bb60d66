// Built-in functions through SQL where an argument's meaning was lost: a number held in text read as no
// number, an integer text beyond 64 bits read as 0, separators unhex was told to skip, and a NULL among
// the arguments of the scalar min and max.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../api/select_cases.hpp"

namespace quorl {
namespace {

using testing::expect_selects;

// A text holding a number is that number to abs (its numeric prefix, as CAST reads it; none is 0.0), and
// to the numeric directives of printf and the counts of zeroblob and randomblob.
TEST(FunctionValueFaults, NumbersHeldInText) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"abs('-5'), abs('7'), abs(' -2.5 '), abs('1e2'), abs('-3abc'), abs('abc'), abs(x'2D35')",
       "5.0|7.0|2.5|100.0|3.0|0.0|5.0"},
      {"typeof(abs('-5')), abs(-5), abs(-2.5), typeof(abs(NULL))", "real|5|2.5|null"},
      {"printf('%d|%d|%d|%d', '7', ' -7', '7.5', 'x')", "7|-7|7.5|0"},
      {"printf('%f|%e|%x|%X|%o', '1.5', '1500', '255', '255', '8')",
       "1.500000|1.500000e+03|ff|FF|10"},
      {"printf('%s|%c|%d|%f', '007', '42', NULL, NULL)", "007|4|0|0.000000"},
      {"printf('[%s][%c]', NULL, NULL), typeof(printf('%s', NULL)), printf('%s', NULL) = ''", "[][]|text|1"},
      {"length(zeroblob('3')), length(zeroblob(' 3')), length(zeroblob('3.9')), length(zeroblob('x'))",
       "3|3|3|0"},
      {"length(randomblob('4')), length(randomblob('4.5')), length(randomblob('x')), "
       "length(randomblob(NULL))",
       "4|4|1|1"},
  });
}

// An integer text beyond 64 bits casts to the nearest bound, as a real beyond them does.
TEST(FunctionValueFaults, IntegerCastOfTextBeyondSixtyFourBits) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"CAST('9223372036854775808' AS INTEGER), CAST('-9223372036854775809' AS INTEGER)",
       "9223372036854775807|-9223372036854775808"},
      {"CAST('99999999999999999999' AS INTEGER), CAST(' -99999999999999999999x' AS INTEGER)",
       "9223372036854775807|-9223372036854775808"},
      {"CAST('+9223372036854775808' AS INTEGER), CAST(x'3939393939393939393939393939393939393939' AS INT)",
       "9223372036854775807|9223372036854775807"},
      {"CAST('9223372036854775807' AS INTEGER), CAST('-9223372036854775808' AS INTEGER)",
       "9223372036854775807|-9223372036854775808"},
      {"CAST(1e20 AS INTEGER), CAST(-1e20 AS INTEGER), CAST('12abc' AS INTEGER), CAST('x' AS INTEGER)",
       "9223372036854775807|-9223372036854775808|12|0"},
  });
}

// The second argument of unhex names characters that may stand between the pairs of digits (and before
// and after them), never inside a pair.
TEST(FunctionValueFaults, UnhexSkipsTheNamedSeparators) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"hex(unhex('0a 0b', ' ')), hex(unhex('01-02-03', '-')), hex(unhex(' 0a0b ', ' '))",
       "0A0B|010203|0A0B"},
      {"hex(unhex('01:02-03', ':-')), hex(unhex('01--02', '-')), hex(unhex('0A€0B', '€'))",
       "010203|0102|0A0B"},
      {"hex(unhex('-', '-')), hex(unhex('', '-')), hex(unhex('0a0b'))", "||0A0B"},
      // A separator inside a pair, a character not named, a pair cut short: NULL.
      {"quote(unhex('0 a', ' ')), quote(unhex('0a_0b', '-')), quote(unhex('0a 0', ' '))",
       "NULL|NULL|NULL"},
      {"quote(unhex('0a 0b')), quote(unhex('0a', NULL)), quote(unhex('0a', 1))", "NULL|NULL|NULL"},
  });
}

// The scalar min and max are NULL when any argument is NULL, as in the file format's dialect.
TEST(FunctionValueFaults, ScalarMinAndMaxWithNull) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"quote(max(1, NULL)), quote(max(NULL, 'B', 1.0)), quote(min(NULL, 1)), quote(min(2, 1, NULL))",
       "NULL|NULL|NULL|NULL"},
      {"max(1, 2.5, 2), min(1, 2.5, 0), max('a', 2, x'00') = x'00', min('b', 'a', 3)", "2.5|0|1|3"},
      {"typeof(max(1, 1.0)), typeof(min(1, 1.0))", "real|integer"},
  });
  // Over rows, the NULL of any row.
  expect_selects(*c, {
      {"group_concat(quote(max(a, b)), ',') FROM (SELECT 1 AS a, 2 AS b UNION ALL SELECT 3, NULL)", "2,NULL"},
  });
}

}  // namespace
}  // namespace quorl
