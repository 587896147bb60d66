#include "grids/json_document.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace meridra::grids {
namespace {

constexpr JsonRules kFirst{};
constexpr JsonRules kLast{.repeated_key = JsonRules::RepeatedKey::Last, .byte_order_mark = true};

TEST(JsonDocument, ReaderRules) {
  const std::string text = " {\"a\": 1, \"a\": 2, \"s\": \"x\\u00e9\\ud83d\\ude00\\n\\/\", \"o\": {\"a\": [3]}} ";
  auto first = read_json_document(text, kFirst);
  auto last = read_json_document(text, kLast);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(first->at("a"), 1);  // a key written twice keeps one value, the first or the last
  EXPECT_EQ(last->at("a"), 2);
  EXPECT_EQ(first->size(), 3u);
  EXPECT_EQ(first->at("s").get<std::string>(), "x\xC3\xA9\xF0\x9F\x98\x80\n/");
  EXPECT_EQ(first->at("o").at("a").at(0), 3);
  // A dropped value is read whole, nested containers included, and leaves nothing behind.
  auto nested = read_json_document(R"({"k": {"x": 1}, "k": {"y": [2, {"z": 3}]}, "after": true})", kFirst);
  ASSERT_TRUE(nested.ok());
  EXPECT_EQ(nested->dump(), R"({"after":true,"k":{"x":1}})");
  EXPECT_EQ(read_json_document(R"({"k": {"x": 1}, "k": {"y": 2}})", kLast)->dump(), R"({"k":{"y":2}})");

  auto nums = read_json_document("[-0.5e2, 12, 1E+1, true, null, [], {}]", kFirst);
  ASSERT_TRUE(nums.ok());
  EXPECT_EQ(nums->at(0).get<double>(), -50.0);
  EXPECT_EQ(nums->at(2).get<double>(), 10.0);
  EXPECT_EQ(nums->size(), 7u);
  // Standard JSON only: the reader the deformation models had before also took raw control characters
  // in strings, leading zeros, "1." and ".5", and read 1e999 as an infinity.
  for (const char* bad : {"", "-", "[1,]", "{\"a\" 1}", "{\"a\": 1,}", "\"\\ud800\"", "\"\\udc00\"",
                          "\"\\ud800\\u0041\"", "\"\\x\"", "\"abc", "[1] 2", "+1", "tru", "{1: 2}", "\"\\u12g4\"",
                          "\"\x01\"", "\"a\tb\"", "01", "[1.]", "[.5]", "1e999", "[0, -1e400]"}) {
    for (JsonRules rules : {kFirst, kLast}) {
      auto r = read_json_document(bad, rules);
      ASSERT_FALSE(r.ok()) << bad;
      EXPECT_EQ(r.error().code(), 3);
    }
  }
}

// Digits alone, within 64 bits, are an unsigned integer; a sign, a fraction or an exponent is not that form.
TEST(JsonDocument, NumbersWrittenAsDigitsAlone) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> digits;
  };
  for (Case c : {Case{"2", 2}, Case{"0", 0}, Case{"18446744073709551615", 18446744073709551615u},
                 Case{"18446744073709551616", std::nullopt}, Case{"2.0", std::nullopt}, Case{"2e0", std::nullopt},
                 Case{"-1", std::nullopt}, Case{"-0", std::nullopt}, Case{"\"2\"", std::nullopt}}) {
    auto v = read_json_document(c.text, kFirst);
    ASSERT_TRUE(v.ok()) << c.text;
    EXPECT_EQ(v->is_number_unsigned(), c.digits.has_value()) << c.text;
    if (c.digits) {
      EXPECT_EQ(v->get<std::uint64_t>(), *c.digits) << c.text;
    }
  }
  EXPECT_EQ(read_json_document("18446744073709551616", kFirst)->get<double>(), 18446744073709551616.0);
}

TEST(JsonDocument, NestingIsLimitedTo64) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(read_json_document(nested(kMaxJsonNesting), kFirst).ok());
  EXPECT_FALSE(read_json_document(nested(kMaxJsonNesting + 1), kFirst).ok());
  EXPECT_FALSE(read_json_document(std::string(100000, '['), kFirst).ok());
  EXPECT_FALSE(read_json_document(std::string(100000, '[') + std::string(100000, ']'), kLast).ok());
  // Containers under a dropped key count too.
  EXPECT_FALSE(read_json_document("{\"a\": 1, \"a\": " + nested(kMaxJsonNesting) + "}", kFirst).ok());
  // Brackets in strings, escaped quotes included, do not count.
  EXPECT_TRUE(
      read_json_document("[\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"]", kFirst).ok());
}

TEST(JsonDocument, ByteOrderMarkWhereTheRulesAllowIt) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_TRUE(read_json_document(bom + "{}", kLast).ok());
  EXPECT_FALSE(read_json_document(bom + "{}", kFirst).ok());
  EXPECT_FALSE(read_json_document(" " + bom + "{}", kLast).ok());
  EXPECT_FALSE(read_json_document("{}" + bom, kLast).ok());
}

}  // namespace
}  // namespace meridra::grids
