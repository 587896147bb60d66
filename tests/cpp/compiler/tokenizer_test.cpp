/*
 * Checks how proj text is split into ordered key and value entries, and how the typed accessors
 * read them. The first test compares whole entry lists; the second asks one list for the same
 * kinds of value in different forms, where an empty optional means absent or unreadable.
 */
#include "compiler/tokenizer.hpp"

#include <gtest/gtest.h>

namespace meridra::engine {
namespace {

using Entries = std::vector<ParamEntry>;

ParamEntry kv(std::string k, std::string v) { return ParamEntry{std::move(k), std::move(v)}; }
ParamEntry bare(std::string k) { return ParamEntry{std::move(k), std::nullopt}; }

TEST(Tokenizer, SplitsNormalisesAndKeepsBareKeys) {
  struct Case {
    std::string text;
    Entries expected;
  };
  // One leading "+" is removed, so "++b" keeps its second and a lone "+" yields no entry. The
  // first "=" ends the key, which leaves "x=y" as a value.
  const Case cases[] = {
      {"+proj = merc  +lon_0= 10 +towgs84=1, 2, 3",
       {kv("proj", "merc"), kv("lon_0", "10"), kv("towgs84", "1,2,3")}},
      {"+lat_0", {bare("lat_0")}},
      {"+k=", {kv("k", "")}},
      {"  +a=1 ++b  + +c=x=y ", {kv("a", "1"), bare("+b"), kv("c", "x=y")}},
      {"+title=\"a b\"", {kv("title", "\"a"), bare("b\"")}},
      {"\t+x=1\u00a0+y=2\u3000", {kv("x", "1"), kv("y", "2")}},
      {"=5", {kv("", "5")}},
      {"", {}},
      {"   ", {}},
      // Invalid UTF-8 bytes are ordinary characters.
      {"+k=\xff\xfe +z", {kv("k", "\xff\xfe"), bare("z")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokenize_proj_string(c.text).entries(), c.expected) << c.text;
  }
}

TEST(Params, FirstEntryDecidesAndAccessorsFollowTheirRules) {
  ParamList p = tokenize_proj_string(
      "+lat_0 +k=2 +k=3 +f=12abc +g=x12 +h=1/2 +i=2.5e +j= 7.5  +b=False +c=F +d=false +n=-42 +m=+7 +o=1.5");
  EXPECT_FALSE(p.get_angle("lat_0").has_value());
  EXPECT_TRUE(p.get_bool("lat_0"));
  EXPECT_EQ(p.get_str("lat_0"), std::string());
  EXPECT_TRUE(p.has("lat_0"));
  EXPECT_FALSE(p.has("nothing"));
  EXPECT_FALSE(p.get_str("nothing").has_value());
  EXPECT_FALSE(p.get_bool("nothing"));
  EXPECT_EQ(p.get_f64("k"), 2.0);
  EXPECT_EQ(p.get_f64("f"), 12.0);
  EXPECT_FALSE(p.get_f64("g").has_value());
  // Reading stops at the slash, so 1/2 gives 1 here and not 0.5.
  EXPECT_EQ(p.get_f64("h"), 1.0);
  EXPECT_EQ(p.get_f64("i"), 2.5);
  EXPECT_EQ(p.get_f64("j"), 7.5);
  EXPECT_TRUE(p.get_bool("b"));
  EXPECT_FALSE(p.get_bool("c"));
  EXPECT_FALSE(p.get_bool("d"));
  EXPECT_EQ(p.get_i64("n"), -42);
  EXPECT_EQ(p.get_i64("m"), 7);
  // Integers must use the whole value, so 1.5 and 1/2 give nothing although get_f64 accepts such
  // prefixes.
  EXPECT_FALSE(p.get_i64("o").has_value());
  EXPECT_FALSE(p.get_i64("h").has_value());

  ParamList q = tokenize_proj_string("+k +k=3 +z=99999999999999999999 +s=- +t=");
  // The bare first k hides the later k=3.
  EXPECT_FALSE(q.get_f64("k").has_value());
  EXPECT_FALSE(q.get_i64("z").has_value());
  EXPECT_FALSE(q.get_i64("s").has_value());
  EXPECT_FALSE(q.get_i64("t").has_value());
  EXPECT_TRUE(q.get_bool("t"));
}

}  // namespace
}  // namespace meridra::engine
