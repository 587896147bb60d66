/*
 * Calls the scalar functions and printf directly with built values, without SQL or a connection,
 * and compares each result in the form show gives it. That form carries the type, so the integer 1
 * ("I:1") and the real 1.0 ("F:1.0") do not pass for each other, and errors are compared by their
 * full message. Most checks are tables of arguments and wanted results run by one loop. The
 * version check is the exception: it depends on state that can be set once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sql/core/functions/database_version.hpp"
#include "sql/core/functions/inline_scalars.hpp"
#include "sql/core/functions/printf.hpp"
#include "value_show.hpp"

namespace quorl::core {
namespace {

using namespace test;

// For char, the real 67.9 is cut to 67 and gives "C", and the blob 36 38 is read as the text "68"
// and gives "D".
TEST(InlineScalars, CharConcatConcatWs) {
  // Each integer gives the character of that code point, in the UTF-8 form RFC 3629 gives it; a number
  // that names no character gives U+FFFD (EF BF BD).
  struct Char { std::int64_t code_point; std::string utf8; };
  // The rows cover the one- to four-byte forms and the first number past the last code point,
  // 0x110000. -191 equals 65 modulo 256, so keeping just the low byte would wrongly give "A".
  const Char chars[] = {
      {0, std::string(1, '\0')}, {65, "A"}, {233, "\xC3\xA9"}, {256, "\xC4\x80"}, {8364, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"}, {128512, "\xF0\x9F\x98\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"}, {0xD800, "\xEF\xBF\xBD"}, {-191, "\xEF\xBF\xBD"},
      {INT64_MIN, "\xEF\xBF\xBD"},
  };
  for (const Char& c : chars) {
    EXPECT_EQ(show(exec_char(std::vector<Value>{I(c.code_point)})), "T:" + c.utf8) << c.code_point;
  }
  // Arguments read as integers the usual way; NULL adds nothing.
  EXPECT_EQ(show(exec_char(std::vector<Value>{I(65), T("66"), N(), I(8364), F(67.9), B({0x36, 0x38})})),
            "T:AB\xE2\x82\xAC" "CD");
  EXPECT_EQ(show(exec_char({})), "T:");

  EXPECT_EQ(show(exec_concat(std::vector<Value>{N()})), "T:");
  // The blob's bytes are copied as they are, even FF, which is not UTF-8. The wanted literal is
  // split before "A" because a hex escape would otherwise take that letter as another digit.
  EXPECT_EQ(show(exec_concat(std::vector<Value>{T("a"), I(1), F(2.5), N(), B({0xFF, 0x41})})), "T:a12.5\xFF" "A");

  struct Ws { std::vector<Value> args; const char* want; };
  // The first argument is the separator; a NULL or blob there makes the result NULL. Later NULLs
  // and blobs add no text but keep their place: with separator 0, the values 1, 1.5, a blob and x
  // give 1 0 1.5 0 (nothing) 0 x, that is "101.500x".
  const Ws cases[] = {
      {{T(","), T("a"), N(), T("b")}, "T:a,,b"}, {{T(","), N(), T("b")}, "T:,b"}, {{T(",")}, "T:"},
      {{N(), T("a")}, "NULL"}, {{B({0x2C}), T("a")}, "NULL"}, {{}, "NULL"},
      {{I(0), I(1), F(1.5), B({1}), T("x")}, "T:101.500x"},
  };
  for (const Ws& c : cases) EXPECT_EQ(show(exec_concat_ws(c.args)), c.want);
}

TEST(InlineScalars, MinMax) {
  struct M { std::vector<Value> args; const char* min; const char* max; };
  const double nan = std::nan("");
  // Numbers sort before texts and texts before blobs. Between the equal 1 and 1.0, min gives the
  // first and max the last, which the type in the result shows.
  const M cases[] = {
      {{I(1), F(1.0)}, "I:1", "F:1.0"},
      {{T("a"), I(2)}, "I:2", "T:a"},
      // A NULL argument makes both NULL.
      {{N(), I(1)}, "NULL", "NULL"},
      {{I(1), N()}, "NULL", "NULL"},
      {{B({1}), T("z"), F(-1.5)}, "F:-1.5", "B:01"},
      {{I(3), I(1), I(2)}, "I:1", "I:3"},
      // A NaN sorts before every other number, after NULL, and the same wherever it stands.
      {{F(nan), I(1)}, "F:NaN", "I:1"},
      {{I(1), F(nan)}, "F:NaN", "I:1"},
      {{F(nan), N()}, "NULL", "NULL"},
      {{F(nan), T("a")}, "F:NaN", "T:a"},
      {{}, "NULL", "NULL"},
  };
  for (const M& c : cases) {
    EXPECT_EQ(show(exec_scalar_min(c.args)), c.min);
    EXPECT_EQ(show(exec_scalar_max(c.args)), c.max);
  }
}

TEST(InlineScalars, AbsVersionsLoadExtension) {
  EXPECT_EQ(show(exec_abs(I(-5))), "I:5");
  // The magnitude of the smallest integer is one more than the largest integer, so it is an error
  // and not a wrapped value.
  EXPECT_EQ(show(exec_abs(I(INT64_MIN))), "E:Runtime error: integer overflow");
  EXPECT_EQ(show(exec_abs(F(-0.0))), "F:-0.0");
  EXPECT_EQ(show(exec_abs(F(-2.5))), "F:2.5");
  // A text gives a real even when it holds a whole number.
  EXPECT_EQ(show(exec_abs(T("-5"))), "F:5.0");
  EXPECT_EQ(show(exec_abs(T("abc"))), "F:0.0");
  EXPECT_EQ(show(exec_abs(B({1}))), "F:0.0");
  EXPECT_EQ(show(exec_abs(N())), "NULL");

  EXPECT_EQ(show(exec_sqlite_source_id()), "T:2024-01-01 00:00:00 quorl-0.0.22-brightfen-fork");
  EXPECT_EQ(exec_load_extension().to_string(),
            "Extension error: load_extension() requires the `load-extension` feature to be enabled");

  // The first database opened sets the version text; later opens do not change it.
  set_database_version_once("3047000");
  // False means the earlier text stands. The digits are read in groups of three from the right, so
  // 3047000 is 3.47.0. Nothing else in the process may have set another version before this test.
  EXPECT_FALSE(set_database_version_once("3001002"));
  EXPECT_EQ(show(exec_sqlite_version()), "T:3.47.0");
}

TEST(Printf, Directives) {
  struct P { std::vector<Value> args; const char* want; };
  // Arguments beyond the directives are ignored, and a format that is not a text gives NULL. %d
  // prints the real 2.5 whole, while %x cuts 255.9 to 255, holds 1e300 to the largest integer and
  // prints -1 as 64 bits. %c takes a whole character, so both bytes of C3 A9.
  const P cases[] = {
      {{T("plain"), I(1)}, "T:plain"},
      {{T("100%%")}, "T:100%"},
      {{T("%d|%i|%d|%d|%d"), F(2.5), I(-3), T("7"), N(), B({'7'})}, "T:2.5|-3|7|0|0"},
      {{T("%f %f %f %f"), I(3), N(), F(-0.5), B({'7'})}, "T:3.000000 0.000000 -0.500000 0.000000"},
      {{T("%f %f"), F(INFINITY), F(std::nan(""))}, "T:inf NaN"},
      {{T("%e|%E|%e|%e"), F(-0.0), I(1500), F(0.0015), F(1e100)},
       "T:0.000000e+00|1.500000E+03|1.500000e-03|1.000000e+100"},
      {{T("%e"), F(-INFINITY)}, "T:-inf"},
      {{T("%x %X %o %x"), I(255), F(255.9), I(8), I(-1)}, "T:ff FF 10 ffffffffffffffff"},
      {{T("%x"), F(1e300)}, "T:7fffffffffffffff"},
      {{T("[%s][%s][%s]"), N(), T("t"), F(1.0)}, "T:[][t][1.0]"},
      // NULL under every directive: the empty text, or the number zero in the directive's form.
      {{T("%d|%i|%f|%e|%E|%x|%X|%o|[%c]|[%s]"), N(), N(), N(), N(), N(), N(), N(), N(), N(), N()},
       "T:0|0|0.000000|0.000000e+00|0.000000E+00|0|0|0|[]|[]"},
      {{T("%c|%c|%c"), T("hello"), T(""), T("\xC3\xA9t\xC3\xA9")}, "T:h||\xC3\xA9"},
      {{T("\xC3\xA9%s"), T("x")}, "T:\xC3\xA9x"},
      {{I(5)}, "NULL"},
      {{N(), I(1)}, "NULL"},
      {{}, "NULL"},
  };
  for (const P& c : cases) EXPECT_EQ(show(exec_printf(c.args)), c.want) << c.args.size();
}

TEST(Printf, Errors) {
  struct P { std::vector<Value> args; const char* want; };
  // A missing argument is an error, unlike a NULL one, which prints as zero or nothing. A percent
  // sign that ends the format has its own message, apart from an unsupported directive.
  const P cases[] = {
      {{T("%5d"), I(1)}, "E:Invalid formatter supplied: this formatter is not supported"},
      {{T("%l"), I(1)}, "E:Invalid formatter supplied: this formatter is not supported"},
      {{T("%\xC3\xA9"), I(1)}, "E:Invalid formatter supplied: this formatter is not supported"},
      {{T("50%")}, "E:Invalid argument supplied: incomplete format specifier"},
      {{T("%d %d"), I(1)}, "E:Invalid argument supplied: not enough arguments"},
  };
  for (const P& c : cases) EXPECT_EQ(show(exec_printf(c.args)), c.want) << c.args.size();
}

}  // namespace
}  // namespace quorl::core
