/*
 * These tests check SQL pattern matching in two stages. The translators turn LIKE and GLOB
 * patterns into anchored regular expressions, and the exec functions then run patterns against
 * texts and give a boolean or an error. The exec functions for LIKE, GLOB and REGEXP take an
 * optional cache, so the LIKE and GLOB tables run each row with and without one and expect the
 * same answer. The last test fixes what happens at size and nesting limits and with bytes that are
 * not UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "sql/core/functions/pattern_match.hpp"
#include "sql/core/functions/pattern_translate.hpp"

namespace quorl::core {
namespace {

// Folds value and failure into one string, so a single comparison also catches an unexpected
// error. The result is dereferenced only after ok() holds.
std::string show(const EngineResult<bool>& r) { return r.ok() ? (*r ? "1" : "0") : "E:" + r.error().to_string(); }

TEST(PatternTranslate, LikeAndGlob) {
  EXPECT_EQ(like_to_regex("a%b_"), "^a.*b.$");
  EXPECT_EQ(like_to_regex("50%"), "^50.*$");
  // Without an escape argument the backslash is an ordinary character, so it is quoted for the
  // regular expression just like the dot and the parentheses.
  EXPECT_EQ(like_to_regex("a.c(+)\\#&-~"), "^a\\.c\\(\\+\\)\\\\\\#\\&\\-\\~$");
  EXPECT_EQ(like_to_regex("10\\%", "\\"), "^10%$");
  EXPECT_EQ(like_to_regex("a\\", "\\"), "^a$");         // a trailing escape is dropped
  EXPECT_EQ(like_to_regex("%%_x", "%"), "^%.x$");      // the escape test comes before the wildcards
  // The escape may take several bytes: both bytes of é are consumed as one escape, which leaves a
  // literal percent sign.
  EXPECT_EQ(like_to_regex("\xC3\xA9%", "\xC3\xA9"), "^%$");

  EXPECT_EQ(glob_to_regex("*.txt"), "^.*\\.txt$");
  EXPECT_EQ(glob_to_regex("[^0-9]*"), "^[^0-9].*$");
  // A ] directly after the opening bracket, or after [^ as in the next case, is a member of the
  // class and does not close it.
  EXPECT_EQ(glob_to_regex("[]]"), "^[\\]]$");
  EXPECT_EQ(glob_to_regex("[^]a]"), "^[^\\]a]$");
  // A leading hyphen is a member too, so it is escaped, while the hyphen in 0-9 above stays bare
  // to keep its range meaning.
  EXPECT_EQ(glob_to_regex("[-a]?"), "^[\\-a].$");
  // In "x[]" and "[^]" the only ] counts as a member, so the class never closes and there is no
  // translation.
  for (const char* open : {"[a", "[", "[^", "x[]", "[^]"}) EXPECT_EQ(glob_to_regex(open), std::nullopt) << open;
}

TEST(PatternMatch, Like) {
  struct L { const char* pattern; std::string text; const char* want; };
  // Case folding reaches beyond ASCII (é matches É) but maps one character to one, so ß does not
  // match SS. An underscore needs exactly one character, not one byte.
  const L cases[] = {
      {"abc", "ABC", "1"}, {"STRASSE", "Stra\xC3\x9F" "e", "0"}, {"\xC3\xA9", "\xC3\x89", "1"},
      {"a%b", "a\nb", "1"}, {"a_c", "a.c", "1"}, {"a.c", "abc", "0"}, {"12%", "123", "1"},
      {"%", "", "1"}, {"_", "", "0"}, {"_", "\xC3\xA9", "1"}, {"a%", "ba", "0"}, {"%(%", "x(y", "1"},
  };
  PatternCache cache;
  for (const L& c : cases) {
    EXPECT_EQ(show(exec_like(nullptr, c.pattern, c.text)), c.want) << c.pattern << " ~ " << c.text;
    EXPECT_EQ(show(exec_like(&cache, c.pattern, c.text)), c.want) << c.pattern << " ~ " << c.text;
  }
}

TEST(PatternMatch, LikeEscape) {
  EXPECT_EQ(show(exec_like_escape("10\\%", "10%", "\\")), "1");
  EXPECT_EQ(show(exec_like_escape("10\\%", "100", "\\")), "0");
  EXPECT_EQ(show(exec_like_escape("a^_", "a_", "^")), "1");
  EXPECT_EQ(show(exec_like_escape("a^_", "ab", "^")), "0");
  // The length is counted in characters: é followed by x is refused for being two characters, not
  // for its three bytes.
  for (const char* bad : {"", "ab", "\xC3\xA9x"}) {
    EngineResult<std::string_view> e = like_escape_char(bad);
    ASSERT_FALSE(e.ok()) << bad;
    EXPECT_EQ(e.error().to_string(), "Runtime error: ESCAPE expression must be a single character");
  }
  EXPECT_EQ(*like_escape_char("\xC3\xA9"), "\xC3\xA9");
}

TEST(PatternMatch, Glob) {
  struct G { const char* pattern; std::string text; const char* want; };
  const G cases[] = {
      {"a[bc]c", "abc", "1"}, {"A*", "abc", "0"}, {"[a", "a", "0"}, {"[]]", "]", "1"}, {"[-a]", "-", "1"},
      {"[^0-9]*", "x1", "1"}, {"[^0-9]*", "1x", "0"}, {"*.txt", "a.txt", "1"}, {"*.txt", "atxt", "0"},
      {"?", "\xC3\xA9", "1"}, {"[z-a]", "m", "0"},
      // * and ? match any character, a line feed included.
      {"a*b", "a\nb", "1"}, {"a?b", "a\nb", "1"},
  };
  // One cache serves the whole table. Its 13 rows hold 11 distinct patterns, and "[a" and "[z-a]"
  // leave no entry, which gives the 9 expected below.
  PatternCache cache;
  for (const G& c : cases) {
    EXPECT_EQ(show(exec_glob(nullptr, c.pattern, c.text)), c.want) << c.pattern;
    EXPECT_EQ(show(exec_glob(&cache, c.pattern, c.text)), c.want) << c.pattern;
  }
  // One entry per distinct pattern; an unclosed class or a refused range is not cached.
  EXPECT_EQ(cache.size(), 9u);
}

// Unlike LIKE and GLOB, REGEXP searches anywhere in the text unless the pattern has its own
// anchors, and its dot stops at a line feed unless (?s) is set.
TEST(PatternMatch, Regexp) {
  EXPECT_EQ(show(exec_regexp(nullptr, "b", "abc")), "1");
  EXPECT_EQ(show(exec_regexp(nullptr, "^b", "abc")), "0");
  EXPECT_EQ(show(exec_regexp(nullptr, "B", "abc")), "0");
  EXPECT_EQ(show(exec_regexp(nullptr, "a.b", "a\nb")), "0");
  EXPECT_EQ(show(exec_regexp(nullptr, "(?s)a.b", "a\nb")), "1");
  const std::string err = show(exec_regexp(nullptr, "(", "x"));
  // Only the start of the message is compared, because the rest is detail about the particular
  // pattern.
  EXPECT_EQ(err.rfind("E:Runtime error: invalid REGEXP pattern: ", 0), 0u) << err;

  PatternCache cache;
  EXPECT_FALSE(exec_regexp(&cache, "[", "x").ok());
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(show(exec_regexp(&cache, "x+", "axxb")), "1");
  // Same pattern, other text: the answer must change while the entry count stays at one, so an
  // entry may not carry over an earlier result.
  EXPECT_EQ(show(exec_regexp(&cache, "x+", "ab")), "0");
  EXPECT_EQ(cache.size(), 1u);
}

// "A%" and "a%" accept the same texts, yet they take two entries because the key is the pattern as
// written. The third call repeats "A%" and adds none.
TEST(PatternMatch, CacheKeysAreExactPatterns) {
  PatternCache cache;
  EXPECT_EQ(show(exec_like(&cache, "A%", "abc")), "1");
  EXPECT_EQ(show(exec_like(&cache, "a%", "ABC")), "1");
  EXPECT_EQ(show(exec_like(&cache, "A%", "xbc")), "0");
  EXPECT_EQ(cache.size(), 2u);
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

// Hostile patterns end in a clear answer, never a crash or a flood of engine diagnostics.
TEST(PatternMatch, Limits) {
  const std::string huge_like(200000, '_');
  EXPECT_EQ(show(exec_like(nullptr, huge_like, "a")), "E:Runtime error: LIKE or GLOB pattern too complex");
  std::string big_like;
  // This pattern needs at least 40000 characters, so "abc" cannot match. Either a plain no or the
  // complexity error is accepted.
  for (int i = 0; i < 40000; ++i) big_like += "_%";
  const std::string r = show(exec_like(nullptr, big_like, "abc"));
  EXPECT_TRUE(r == "0" || r == "E:Runtime error: LIKE or GLOB pattern too complex") << r;

  // These two cases pin the nesting limit from both sides: 251 open groups are refused and 250
  // still match.
  const std::string deep = std::string(251, '(') + "a" + std::string(251, ')');
  EXPECT_EQ(show(exec_regexp(nullptr, deep, "a")), "E:Runtime error: invalid REGEXP pattern: nesting limit exceeded");
  const std::string ok_deep = std::string(250, '(') + "a" + std::string(250, ')');
  EXPECT_EQ(show(exec_regexp(nullptr, ok_deep, "a")), "1");
  // A short pattern can still be too large: the nested counts multiply to 100 * 100 * 100, a
  // million copies of a.
  EXPECT_FALSE(exec_regexp(nullptr, "((a{100}){100}){100}", "a").ok());
  EXPECT_FALSE(exec_regexp(nullptr, std::string(200000, 'a'), "a").ok());
  // Patterns and texts that are not UTF-8 do not match, and do not fail.
  EXPECT_EQ(show(exec_like(nullptr, "\xFF%", "\xFF")), "0");
  // Wildcards still accept a stray byte in the text: * covers a lone 0xFF here, and _ takes it as
  // one character in the next case.
  EXPECT_EQ(show(exec_glob(nullptr, "*", "\xFF")), "1");
  EXPECT_EQ(show(exec_like(nullptr, "a_b", "a\xFF" "b")), "1");
}

}  // namespace
}  // namespace quorl::core
