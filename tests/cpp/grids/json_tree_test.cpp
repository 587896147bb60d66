/*
 * Checks how parse_json turns text into a tree and what the tree's accessors return. Accepted
 * documents are read back through key lookup, array index and typed accessors, while malformed
 * ones must give an error result with code 3. The remaining tests cover the exact integer form of
 * numbers and the nesting limit.
 */
#include "grids/json_tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace meridra::grids {
namespace {

TEST(JsonTree, ReaderRules) {
  // The doubled backslashes reach the parser as JSON escapes, but \x01 is a raw control byte
  // inside the string, which this reader accepts.
  auto doc = parse_json(" {\"a\": 1, \"a\": 2, \"s\": \"x\\u00e9\\ud83d\\ude00\\n\\/\", \"c\": \"\x01\"} ");
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(*doc->find("a")->number(), 1.0);  // both occurrences are kept, in file order
  EXPECT_EQ(*doc->find_last("a")->number(), 2.0);
  EXPECT_EQ(doc->find("b"), nullptr);
  EXPECT_EQ(doc->find_last("b"), nullptr);
  // The surrogate pair d83d de00 combines to U+1F600, four bytes in UTF-8.
  EXPECT_EQ(*doc->find("s")->text(), "x\xC3\xA9\xF0\x9F\x98\x80\n/");
  EXPECT_EQ(*doc->find("c")->text(), "\x01");
  // Both "a" members count, plus "s" and "c".
  EXPECT_EQ(doc->object()->size(), 4u);
  auto nums = parse_json("[-0.5e2, 12, 1E+1, true, null, [], {}]");
  ASSERT_TRUE(nums.ok());
  EXPECT_EQ(*(*nums->array())[0].number(), -50.0);
  EXPECT_EQ(*(*nums->array())[2].number(), 10.0);
  EXPECT_EQ((*nums->array())[0].find("a"), nullptr);  // not an object
  for (const char* bad : {"", "-", "[1,]", "{\"a\" 1}", "{\"a\": 1,}", "\"\\ud800\"", "\"\\udc00\"",
                          "\"\\ud800\\u0041\"", "\"\\x\"", "\"abc", "[1] 2", "+1", "tru", "{1: 2}", "\"\\u12g4\""}) {
    auto r = parse_json(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().code(), 3);
  }
}

// Digits alone, within 64 bits, are remembered as such; a sign, a fraction or an exponent is not that form.
TEST(JsonTree, NumbersWrittenAsDigitsAlone) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> digits;
  };
  for (Case c : {Case{"2", 2}, Case{"0", 0}, Case{"18446744073709551615", 18446744073709551615u},
                 Case{"18446744073709551616", std::nullopt}, Case{"2.0", std::nullopt}, Case{"2e0", std::nullopt},
                 Case{"-1", std::nullopt}, Case{"-0", std::nullopt}}) {
    auto v = parse_json(c.text);
    ASSERT_TRUE(v.ok()) << c.text;
    EXPECT_EQ(v->digits(), c.digits) << c.text;
  }
  // 2^64 is one past the 64-bit range, so digits() is empty, yet number() still gives it exactly
  // because a double holds any such power of two.
  EXPECT_EQ(*parse_json("18446744073709551616")->number(), 18446744073709551616.0);
  EXPECT_EQ(parse_json("\"2\"")->digits(), std::nullopt);
}

TEST(JsonTree, NestingIsLimitedTo64) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_json(nested(kMaxJsonNesting)).ok());
  EXPECT_FALSE(parse_json(nested(kMaxJsonNesting + 1)).ok());
  // Must come back as an error, not exhaust the stack.
  EXPECT_FALSE(parse_json(std::string(100000, '[')).ok());
  // Brackets in strings, escaped quotes included, do not count.
  EXPECT_TRUE(parse_json("[\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"]").ok());
}

}  // namespace
}  // namespace meridra::grids
