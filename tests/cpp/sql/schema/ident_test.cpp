/*
 * Pins down how identifiers are unquoted, normalized and compared. Normalizing strips one matching
 * pair of brackets, backticks or double quotes and folds ASCII letters to lower case, while
 * dequoting strips the quotes but keeps the case. Single quotes are part of the name.
 */
#include "sql/core/schema/ident.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

TEST(Ident, Normalize) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"[Foo]", "foo"}, {"`Foo`", "foo"}, {"\"Foo\"", "foo"}, {"'Foo'", "'foo'"}, {"\"", "\""}, {"`", "`"},
      {"Foo", "foo"}, {"[x\"", "[x\""},
      // A doubled quote inside is one quote, however the name is quoted; only ASCII letters fold.
      {"\"a\"\"B\"", "a\"b"}, {"`a``B`", "a`b"}, {"[a\"B]", "a\"b"}, {"a\"\"b", "a\"\"b"},
      {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_ident(c.in), c.out) << c.in;
}

TEST(Ident, Dequote) {
  struct Case { const char* in; const char* out; };
  // Brackets have no escape: "[a]]b]" loses its outer pair and keeps both inner brackets, while a
  // doubled backtick shrinks to one.
  const Case cases[] = {
      {"[a]]b]", "a]]b"}, {"\"a\"\"b\"", "a\"b"}, {"`a``b`", "a`b"}, {"Plain", "Plain"}, {"\"MiXed\"", "MiXed"},
      {"'s'", "'s'"},
  };
  for (const Case& c : cases) EXPECT_EQ(dequote_identifier(c.in), c.out) << c.in;
}

TEST(Ident, Equal) {
  EXPECT_TRUE(identifiers_equal("[T1]", "t1"));
  EXPECT_TRUE(identifiers_equal("t1", "\"T1\""));
  EXPECT_FALSE(identifiers_equal("abc", "abcd"));
  EXPECT_FALSE(identifiers_equal("'a'", "a"));
  EXPECT_TRUE(identifiers_equal("\"a\"\"B\"", "[A\"b]"));
  EXPECT_TRUE(identifiers_equal("`a\"b`", "\"a\"\"b\""));
  EXPECT_FALSE(identifiers_equal("\"a\"\"b\"", "a\"\"b"));
  EXPECT_FALSE(identifiers_equal("\xC3\x89", "\xC3\xA9"));
}

}  // namespace
}  // namespace quorl::core
