#include <string>

#include <gtest/gtest.h>

#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace meridra::common {
namespace {

TEST(Utf8, DecodesAndRejectsMalformedWithoutOverrun) {
  std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_TRUE(is_valid_utf8(s));
  EXPECT_EQ(utf8_length(s), 4u);
  EXPECT_EQ(decode_utf8(s, 1).code_point, U'\u00E9');
  EXPECT_EQ(decode_utf8(s, 6).code_point, U'\U0001F600');
  // Truncated, overlong, surrogate and stray continuation bytes.
  for (std::string bad : {std::string("\xE2\x82"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
                          std::string("\x80"), std::string("\xF4\x90\x80\x80")}) {
    EXPECT_FALSE(is_valid_utf8(bad));
    DecodedChar d = decode_utf8(bad, 0);
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.length, 1u);
  }
  std::string out;
  append_utf8(out, U'\u20AC');
  EXPECT_EQ(out, "\xE2\x82\xAC");
}

// The count up to the first NUL is the count of the text cut there, whatever stands around the NUL: a
// character cut short by it, stray bytes, none at all; runs of ASCII of every length around it (the count
// takes eight bytes at a time).
TEST(Utf8, LengthToNulCountsTheTextCutAtIt) {
  using namespace std::string_literals;
  for (const std::string& text :
       {""s, "abc"s, "a\0b"s, "\0"s, "\xC3\xA9\xE2\x82\xAC\0\xF0\x9F\x98\x80"s, "\xE2\x82\0x"s, "\xC3\0"s,
        "\x80\x80" "a\0\0"s, "\xF0\x9F\x98\x80\xED\xA0\x80"s, std::string(300, 'a') + "\xC3\xA9",
        std::string(13, 'a') + "\0bc"s, std::string(8, 'a') + "\0"s + std::string(8, 'b'),
        std::string(16, 'b') + "\xC3\xA9" + std::string(9, 'c') + "\0"s, std::string(7, 'd') + "\xE2\x82\xAC"}) {
    EXPECT_EQ(utf8_length_to_nul(text), utf8_length(text.substr(0, text.find('\0')))) << text;
  }
  EXPECT_EQ(utf8_length_to_nul("\xC3\xA9t\xC3\xA9\0\xC3\xA9"s), 3u);
}

TEST(Utf8, PositionOfByteCountsCharacters) {
  // a (byte 0), e acute (1-2), euro sign (3-5), U+1F600 (6-9); then stray bytes, each one character.
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::string stray = "\x80\x80" "a";
  struct Case { const std::string* text; std::size_t offset; std::size_t position; };
  const Case cases[] = {
      {&s, 0, 1}, {&s, 1, 2}, {&s, 2, 2}, {&s, 3, 3}, {&s, 5, 3}, {&s, 6, 4}, {&s, 9, 4}, {&s, 10, 5},
      {&s, 1000, 5}, {&stray, 1, 2}, {&stray, 2, 3}, {&stray, 3, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_position(*c.text, c.offset), c.position) << c.offset;
  EXPECT_EQ(utf8_position("", 0), 1u);
}

TEST(Unicode, WhiteSpaceSet) {
  for (char32_t c : {U' ', U'\t', U'\n', U'\u00A0', U'\u2003', U'\u3000', U'\u0085', U'\u2028'}) {
    EXPECT_TRUE(is_unicode_whitespace(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U'a', U'\u200B', U'\u001F', U'\uFEFF'}) {
    EXPECT_FALSE(is_unicode_whitespace(c)) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(trim_unicode_whitespace("\xC2\xA0 x y\xE3\x80\x80"), "x y");
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
}

TEST(Unicode, SimpleCaseMapping) {
  EXPECT_EQ(to_upper_utf8("abc\xC3\xA9\xC4\x81\xCF\x80"), "ABC\xC3\x89\xC4\x80\xCE\xA0");
  EXPECT_EQ(to_lower_utf8("ABC\xC3\x89\xC4\x80\xCE\xA0"), "abc\xC3\xA9\xC4\x81\xCF\x80");
  EXPECT_EQ(to_upper(U'\u00DF'), U'\u00DF');  // sharp s has no one-character upper case
  EXPECT_EQ(to_lower(U'\u0130'), U'\u0130');  // dotted capital I lowers to two characters
  EXPECT_EQ(to_upper(U'\u0101'), U'\u0100');
  EXPECT_EQ(to_upper(U'\u0100'), U'\u0100');
  EXPECT_EQ(to_upper_utf8("a\xFF" "b"), "A\xFF" "B");
}

}  // namespace
}  // namespace meridra::common
