#include "common/ascii_case.hpp"

#include <string>

#include <gtest/gtest.h>

namespace meridra::common {
namespace {

// Every byte: only the 26 letters of each case move, each onto its partner; the bytes around the letter
// ranges ('@', '[', '`', '{') and every byte above 0x7F (UTF-8 lead and continuation bytes) stay.
TEST(AsciiCase, OnlyTheTwentySixLettersFold) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool upper = b >= 0x41 && b <= 0x5A;
    const bool lower = b >= 0x61 && b <= 0x7A;
    EXPECT_EQ(ascii_lower(c), upper ? static_cast<char>(b + 0x20) : c) << b;
    EXPECT_EQ(ascii_upper(c), lower ? static_cast<char>(b - 0x20) : c) << b;
    EXPECT_EQ(ascii_lower(static_cast<unsigned char>(b)), static_cast<unsigned char>(ascii_lower(c))) << b;
    EXPECT_EQ(ascii_upper(static_cast<unsigned char>(b)), static_cast<unsigned char>(ascii_upper(c))) << b;
  }
}

TEST(AsciiCase, TextsFoldWithoutUnicodeRules) {
  struct Case {
    const char* text;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"GeogCRS[", "geogcrs[", "GEOGCRS["},
      {"a_Z-9 @[`{", "a_z-9 @[`{", "A_Z-9 @[`{"},
      // A UTF-8 text keeps its bytes: no dotless i, no sharp s, no accented capitals.
      {"\xC3\x89tat \xC3\x9F I\xC4\xB1", "\xC3\x89tat \xC3\x9F i\xC4\xB1", "\xC3\x89TAT \xC3\x9F I\xC4\xB1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_ascii_lower(c.text), c.lower) << c.text;
    EXPECT_EQ(to_ascii_upper(c.text), c.upper) << c.text;
  }
}

TEST(AsciiCase, ComparisonsIgnoreOnlyLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"EPSG", "epsg", true},
      {"Epsg", "ePSG", true},
      {"", "", true},
      {"epsg", "eps", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by 0x20 but are no letters
      {"@", "`", false},
      {"\xC3\x89", "\xC3\xA9", false},  // capital and small e with acute: not ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equals_ignore_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equals_ignore_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  EXPECT_TRUE(starts_with_ignore_ascii_case("epsg:4326", "EPSG:"));
  EXPECT_FALSE(starts_with_ignore_ascii_case("EPSG", "EPSG:"));
  EXPECT_TRUE(contains_ignore_ascii_case("Gulf of Mexico - OFFSHORE", "- offshore"));
  EXPECT_TRUE(contains_ignore_ascii_case("anything", ""));
  EXPECT_FALSE(contains_ignore_ascii_case("off", "offshore"));
  EXPECT_FALSE(contains_ignore_ascii_case("- offsh0re", "- offshore"));
}

}  // namespace
}  // namespace meridra::common
