// The tokenizer: token kinds and texts, positions, and the lexer errors with their spans.
#include <gtest/gtest.h>

#include <algorithm>

#include "sql/parser/lexer/scanner.hpp"

namespace quorl::parser {
namespace {

using K = TokenKind;
using E = SqlFrontEndError::Kind;

// `consumed` counts bytes of input, including those that `text` leaves out: x'0A1b' has the
// four-byte text 0A1b but consumes 7, and ?7 has the text 7 but consumes 2.
struct TokenCase {
  const char* input;
  K kind;
  const char* text;
  size_t consumed;
};

// A keyword must match the whole word, in any letter case, and the token keeps the spelling of the
// input. Bytes of a UTF-8 sequence continue a word, so SELECT followed by a two-byte letter is one
// identifier of 8 bytes. Bad blobs and stray characters come back as ILLEGAL tokens, not as
// errors, so they belong in this table.
TEST(SqlLexer, SplitsOneToken) {
  const TokenCase cases[] = {
      {"select", K::SELECT, "select", 6},
      {"Select x", K::SELECT, "Select", 6},
      {"selects", K::IDENTIFIER, "selects", 7},
      {"SELECT_", K::IDENTIFIER, "SELECT_", 7},
      {"TEMPORARY", K::TEMP, "TEMPORARY", 9},
      {"current_date", K::DATETIME_CONSTANT, "current_date", 12},
      {"Current_Time", K::DATETIME_CONSTANT, "Current_Time", 12},
      {"natural", K::JOIN_WORD, "natural", 7},
      {"join", K::JOIN, "join", 4},
      {"true", K::IDENTIFIER, "true", 4},
      {"x", K::IDENTIFIER, "x", 1},
      {"CURRENT_TIMESTAMPX", K::IDENTIFIER, "CURRENT_TIMESTAMPX", 18},
      {"SELECT\xc3\xa9", K::IDENTIFIER, "SELECT\xc3\xa9", 8},
      {"'it''s' x", K::STRING_LITERAL, "'it''s'", 7},
      {"''", K::STRING_LITERAL, "''", 2},
      {"\"a\"\"b\"", K::IDENTIFIER, "\"a\"\"b\"", 6},
      {"[a b]", K::IDENTIFIER, "[a b]", 5},
      {"`q`", K::IDENTIFIER, "`q`", 3},
      {"x'0A1b'", K::BLOB_LITERAL, "0A1b", 7},
      {"X''", K::BLOB_LITERAL, "", 3},
      {"x'ABC' y", K::ILLEGAL, "x'ABC'", 6},
      {"x'GG'", K::ILLEGAL, "x'GG'", 5},
      {"x'AB", K::ILLEGAL, "x'AB", 4},
      {"?7", K::VARIABLE, "7", 2},
      {"?", K::VARIABLE, "", 1},
      {"?x", K::VARIABLE, "", 1},
      {"?0)", K::VARIABLE, "0", 2},
      {":a1$", K::VARIABLE, ":a1$", 4},
      {"@p", K::VARIABLE, "@p", 2},
      {"1_000", K::INTEGER_LITERAL, "1_000", 5},
      {"1.", K::FLOAT_LITERAL, "1.", 2},
      {".5", K::FLOAT_LITERAL, ".5", 2},
      {"1e5", K::FLOAT_LITERAL, "1e5", 3},
      {"1.5E-3", K::FLOAT_LITERAL, "1.5E-3", 6},
      {"0x1F", K::INTEGER_LITERAL, "0x1F", 4},
      {"0x1F)", K::INTEGER_LITERAL, "0x1F", 4},
      {"->>", K::JSON_ARROW, "->>", 3},
      {"->", K::JSON_ARROW, "->", 2},
      {"-", K::MINUS, "-", 1},
      {"==", K::EQUALS, "==", 2},
      {"!=", K::NOT_EQUALS, "!=", 2},
      {"<>", K::NOT_EQUALS, "<>", 2},
      {"<<", K::SHIFT_LEFT, "<<", 2},
      {">=", K::GREATER_EQUAL, ">=", 2},
      {"||", K::CONCAT, "||", 2},
      {"|", K::BIT_OR, "|", 1},
      {".x", K::DOT, ".", 1},
      {"^b c", K::ILLEGAL, "^b", 2},
      {"\\", K::ILLEGAL, "\\", 1},
  };
  for (auto& c : cases) {
    auto r = split_token(c.input);
    // The streamed message is evaluated when the assertion fails, and then the variant holds the
    // error, so this std::get does not throw on a good token.
    ASSERT_TRUE(std::holds_alternative<SplitToken>(r)) << c.input << ": " << std::get<SqlFrontEndError>(r).debug();
    auto& t = std::get<SplitToken>(r);
    // A split without a kind means skipped whitespace or a comment, which none of these inputs
    // starts with.
    ASSERT_TRUE(t.kind.has_value()) << c.input;
    EXPECT_EQ(*t.kind, c.kind) << c.input;
    EXPECT_EQ(t.text, c.text) << c.input;
    EXPECT_EQ(t.consumed, c.consumed) << c.input;
  }
}

// `length` is set for the number errors and stays empty for the others in the table.
struct ErrorCase {
  const char* input;
  E kind;
  const char* text;  // BadNumber's text, MalformedHexInteger's help text
  std::optional<uint64_t> length;
};

// A number error takes in the character that broke the number if it could continue a word: 12abc
// reports 12a with length 3. A misplaced underscore is left out, so 1__0 reports 1 with length 1,
// and so is a delimiter, so `1e;` reports 1e. Hex errors differ by cause: 0x with no digit has
// length 2, while 0xZ counts the bad digit and has length 3.
TEST(SqlLexer, ReportsMalformedTokens) {
  const char* forgot = "Did you forget to add digits after '0x' or '0X'?";
  const char* invalid = "There are some invalid digits after '0x' or '0X'";
  const ErrorCase cases[] = {
      {"'abc", E::UnterminatedLiteral, "", std::nullopt},
      {"'", E::UnterminatedLiteral, "", std::nullopt},
      {"\"abc", E::UnterminatedLiteral, "", std::nullopt},
      {"[abc", E::UnterminatedBracket, "", std::nullopt},
      {"/*", E::UnterminatedBlockComment, "", std::nullopt},
      {"/*/", E::UnterminatedBlockComment, "", std::nullopt},
      {"/* x", E::UnterminatedBlockComment, "", std::nullopt},
      {"?00", E::BadVariableName, "", std::nullopt},
      {": ", E::BadVariableName, "", std::nullopt},
      {"$", E::BadVariableName, "", std::nullopt},
      {"!", E::ExpectedEqualsSign, "", std::nullopt},
      {"1__0", E::BadNumber, "1", 1},
      {"1_", E::BadNumber, "1", 1},
      {"1._5", E::BadNumber, "1.", 2},
      {"0x1_", E::BadNumber, "0x1", 3},
      {"0x_1", E::BadNumber, "0x", 2},
      {"12abc", E::BadNumber, "12a", 3},
      {"1e;", E::BadNumber, "1e", 2},
      {"1e", E::BadNumber, "1e", 2},
      {"1e+", E::BadNumber, "1e+", 3},
      {"1ex", E::BadNumber, "1ex", 3},
      {"1.5x", E::BadNumber, "1.5x", 4},
      {"1e5x", E::BadNumber, "1e5x", 4},
      {"0x", E::MalformedHexInteger, forgot, 2},
      {"0x;", E::MalformedHexInteger, forgot, 2},
      {"0xZ", E::MalformedHexInteger, invalid, 3},
      {"0x1G", E::MalformedHexInteger, invalid, 4},
  };
  for (auto& c : cases) {
    auto r = split_token(c.input);
    ASSERT_TRUE(std::holds_alternative<SqlFrontEndError>(r)) << c.input;
    auto& e = std::get<SqlFrontEndError>(r);
    EXPECT_EQ(e.kind, c.kind) << c.input;
    EXPECT_EQ(e.text, c.text) << c.input;
    EXPECT_EQ(e.length, c.length) << c.input;
  }
}

TEST(SqlLexer, SkipsWhitespaceAndComments) {
  const std::pair<const char*, size_t> skips[] = {
      {"  \t\n x", 5}, {"-- note", 7}, {"-- a\nb", 5}, {"/**/x", 4}, {"/* * */", 7}};
  // Skipped text comes back as a successful split with no kind, and `consumed` tells the caller
  // how far to move. A line comment takes its newline along: in "-- a\nb" that is 4 bytes plus 1.
  for (auto& [input, n] : skips) {
    auto r = split_token(input);
    ASSERT_TRUE(std::holds_alternative<SplitToken>(r)) << input;
    EXPECT_FALSE(std::get<SplitToken>(r).kind.has_value()) << input;
    EXPECT_EQ(std::get<SplitToken>(r).consumed, n) << input;
  }
  // Vertical tab is not whitespace: it starts an illegal run.
  auto r = split_token("\x0b x");
  EXPECT_EQ(std::get<SplitToken>(r).kind, K::ILLEGAL);
}

// Token offsets count bytes from zero with an exclusive end, while line and column count from one
// and describe the place after the token. SELECT therefore ends at offset 6 with the scanner at
// column 7.
TEST(SqlLexer, ScannerTracksPositions) {
  TokenScanner s("SELECT");
  auto t = std::get<std::optional<ScannedToken>>(s.scan());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->start, 0u);
  EXPECT_EQ(t->end, 6u);
  EXPECT_EQ(s.column(), 7u);

  TokenScanner s2("a\n  b");
  (void)s2.scan();
  auto b = std::get<std::optional<ScannedToken>>(s2.scan());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->text, "b");
  EXPECT_EQ(s2.line(), 2u);
  EXPECT_EQ(s2.column(), 4u);

  TokenScanner only_comments(" -- x\n /* y */ ");
  auto none = std::get<std::optional<ScannedToken>>(only_comments.scan());
  // Input that holds nothing but skipped text ends in an empty optional, not in an error.
  EXPECT_FALSE(none.has_value());
}

TEST(SqlLexer, ErrorCarriesPositionAndStays) {
  TokenScanner s("SELECT\n  12abc");
  (void)s.scan();
  for (int i = 0; i < 2; ++i) {  // the scanner does not advance past the failing text
    auto r = s.scan();
    ASSERT_TRUE(std::holds_alternative<SqlFrontEndError>(r));
    auto& e = std::get<SqlFrontEndError>(r);
    EXPECT_EQ(e.position, (SourcePosition{2, 3}));
    EXPECT_EQ(e.span, (SourceSpan{9, 3}));
    EXPECT_EQ(e.display(), "bad number at (2, 3)");
  }
}

// token_text has a value for kinds with one fixed spelling. keyword_kind ignores case and is empty
// for words such as rowid that are plain identifiers to the lexer. fallback_kind tells whether a
// keyword may stand in as another kind: KEY can serve as an identifier, SELECT cannot.
TEST(SqlLexer, KeywordTable) {
  EXPECT_EQ(token_text(K::AND), "AND");
  EXPECT_FALSE(token_text(K::JSON_ARROW));
  EXPECT_FALSE(token_text(K::ILLEGAL));
  EXPECT_EQ(token_text(K::TEMP), "TEMP");
  EXPECT_EQ(token_text(K::NULL_), "NULL");
  EXPECT_EQ(keyword_kind("regexp"), K::LIKE_FAMILY);
  EXPECT_EQ(keyword_kind("Glob"), K::LIKE_FAMILY);
  EXPECT_FALSE(keyword_kind("rowid"));
  EXPECT_FALSE(keyword_kind("strict"));
  EXPECT_EQ(fallback_kind(K::KEY), K::IDENTIFIER);
  EXPECT_FALSE(fallback_kind(K::SELECT));
  EXPECT_FALSE(fallback_kind(K::IDENTIFIER));
}

// The keyword map, the texts and the names all come from one list of kinds; a kind whose fixed text is a word
// must be found again by that word, and the names must keep the grammar's spelling.
TEST(SqlLexer, KindListAgreesWithItself) {
  size_t words = 0;
  // The cast relies on the kinds being numbered from 0 to kTerminalCount without gaps.
  for (uint16_t i = 0; i < kTerminalCount; ++i) {
    auto kind = static_cast<TokenKind>(i);
    auto text = token_text(kind);
    // The explicit test for empty text is needed because std::all_of is true for an empty range.
    // Texts with characters other than A to Z are not keywords and are passed over.
    bool word = text && !text->empty() &&
                std::all_of(text->begin(), text->end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!word) continue;
    ++words;
    EXPECT_EQ(keyword_kind(*text), kind) << *text;
  }
  // Without this count the loop would also pass if the texts were lost and each kind was skipped.
  EXPECT_EQ(words, 133u);  // 147 keyword spellings, 14 of them for word classes and the TEMPORARY alias
  struct Case { const char* word; TokenKind kind; };
  // The loop cannot reach these spellings from a kind's text: a word class covers several words,
  // and the text of TEMP is TEMP, not TEMPORARY.
  for (auto [word, kind] : {Case{"current_timestamp", K::DATETIME_CONSTANT}, Case{"Natural", K::JOIN_WORD},
                            Case{"temporary", K::TEMP}, Case{"like", K::LIKE_FAMILY}}) {
    EXPECT_EQ(keyword_kind(word), kind) << word;
  }
  EXPECT_FALSE(keyword_kind("current_timestampx"));
  // The underscore of NULL_ belongs to the C++ enumerator and must not show in the name.
  EXPECT_EQ(token_name(K::NULL_), "NULL");
  EXPECT_EQ(token_name(K::LEFT_PAREN), "LEFT_PAREN");
  EXPECT_EQ(token_name(K::ILLEGAL), "ILLEGAL");
  EXPECT_EQ(fallback_kind(K::LIKE_FAMILY), K::IDENTIFIER);  // a class of keywords with no one text
  EXPECT_FALSE(fallback_kind(K::JOIN_WORD));
}

}  // namespace
}  // namespace quorl::parser
