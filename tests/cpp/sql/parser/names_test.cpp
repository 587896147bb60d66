// Identifier comparison and hashing, name sets, and the display forms of names.
#include <gtest/gtest.h>

#include "sql/parser/ast/name.hpp"
#include "sql/parser/errors.hpp"

namespace quorl::parser {
namespace {

// Doubled quotes collapse inside a quoted name, while an unquoted a""b keeps both, so the two
// differ. Case folding stops at ASCII: the UTF-8 letters C3 84 and C3 A4 stay distinct.
TEST(SqlNames, EqualityIgnoresQuotesAndAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"\"col\"", "COL", true},
      {"[a b]", "\"a b\"", true},
      {"\"Foo\"", "[foo]", true},
      {"`FOO`", "'foo'", true},
      {"\"a\"\"b\"", "'a\"b'", true},
      {"\"a\"\"b\"", "a\"\"b", false},
      {"", "", true},
      {"", "\"\"", true},
      {"[a\"b]", "'a\"b'", true},
      {"\xc3\x84", "\xc3\xa4", false},
      {"Stra\xc3\x9f" "e", "STRASSE", false},
  };
  for (auto& c : cases) {
    Name a(c.a), b(c.b);
    EXPECT_EQ(names_equal(a, b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(names_equal(b, a), c.equal) << c.b << " vs " << c.a;
    // Equal names must hash alike, or a hash lookup would miss a name quoted in another way.
    // Unequal names may collide, so nothing is asked of them here.
    if (c.equal) EXPECT_EQ(hash_name(1, 2, a), hash_name(1, 2, b)) << c.a;
  }
  // A zero byte inside brackets is one more byte of the name.
  Name zero(std::string("[a\0b]", 5));
  // The explicit length of 5 carries the bytes after the zero, where a plain C string would end.
  EXPECT_TRUE(names_equal(zero, Name(std::string("\"A\0B\"", 5))));
  EXPECT_FALSE(names_equal(zero, Name("[ab]")));
  EXPECT_NE(hash_name(1, 2, zero), hash_name(1, 2, Name("[ab]")));
}

TEST(SqlNames, TextComparisonAndUnquoting) {
  EXPECT_TRUE(name_eq_text(Name("\"Temp\""), "TEMP"));
  EXPECT_FALSE(name_eq_text(Name("\"t emp\""), "TEMP"));
  EXPECT_TRUE(name_eq_text(Name("ROWID"), "rowid"));
  EXPECT_EQ(unquoted_name_text(Name("\"a\"\"b\"")), "a\"b");
  EXPECT_EQ(unquoted_name_text(Name("[x y]")), "x y");
  EXPECT_EQ(unquoted_name_text(Name("\"\xff\"")), "\"\xff\"");  // not UTF-8: the name as written
  // An empty name prints as a pair of quotes, so that it stays visible in the SQL text.
  EXPECT_EQ(Name("").display(), "\"\"");
  EXPECT_EQ(TableReferenceId{7}.display(), "t7");
  EXPECT_EQ((Alias{Alias::Kind::As, Name("x")}).display(), "AS x");
  EXPECT_EQ((Alias{Alias::Kind::Elided, Name("x")}).display(), "x");
}

// insert returns an empty optional on success and the failure on a duplicate. Here b matches the
// stored "B", so it is refused: the message quotes the new spelling, the set stays at three names,
// and the first spelling is kept.
TEST(SqlNames, DistinctNamesKeepOrderAndRefuseDuplicates) {
  auto set = DistinctNames::single(Name("a"));
  EXPECT_FALSE(set.insert(Name("\"B\"")));
  EXPECT_FALSE(set.insert(Name("c")));
  auto failure = set.insert(Name("b"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->display(), "column \"b\" specified more than once");
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set.names()[0].text, "a");
  EXPECT_EQ(set.names()[1].text, "\"B\"");
  EXPECT_EQ(set.names()[2].text, "c");
  EXPECT_TRUE(set.contains(Name("[C]")));
  EXPECT_FALSE(set.contains(Name("d")));
}

}  // namespace
}  // namespace quorl::parser
