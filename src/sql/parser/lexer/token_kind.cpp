/*
 * Builds the static tables behind the token kinds from the one macro list and answers lookups on
 * them. The row table is indexed by kind number, so text, name and fallback queries are plain
 * array reads behind a range check. Keyword spellings come from those rows plus the extra spelling
 * list, sorted during constant evaluation, and a word is matched by binary search.
 */
#include "sql/parser/lexer/token_kind.hpp"

#include <algorithm>
#include <array>

#include "common/ascii_case.hpp"

namespace quorl::parser {
namespace {

enum class Role : uint8_t { Reserved, Name, Other };

struct KindRow {
  const char* text;  // nullptr where the text varies
  std::string_view name;
  Role role;
};

// A grammar name is the enumerator without the trailing underscore that keeps it clear of C and C++ names.
constexpr std::string_view grammar_name(std::string_view enumerator) {
  if (enumerator.ends_with('_')) enumerator.remove_suffix(1);
  return enumerator;
}

constexpr std::array<KindRow, kTerminalCount> kRows = {{
#define QUORL_TOKEN_ROW(kind, text, role) {text, grammar_name(#kind), Role::role},
    QUORL_TOKEN_KINDS(QUORL_TOKEN_ROW)
#undef QUORL_TOKEN_ROW
}};

struct Keyword {
  std::string_view word;
  TokenKind kind;
};

// Every keyword spelling: the kinds whose fixed text is a word, then the further spellings.
constexpr size_t kKeywordCount = [] {
  size_t n = 0;
  for (const KindRow& r : kRows) n += (r.role != Role::Other && r.text != nullptr) ? 1 : 0;
#define QUORL_KEYWORD_SPELLING(word, kind) ++n;
  QUORL_KEYWORD_SPELLINGS(QUORL_KEYWORD_SPELLING)
#undef QUORL_KEYWORD_SPELLING
  return n;
}();

// Sorted by word (upper case) for binary search.
constexpr std::array<Keyword, kKeywordCount> kKeywords = [] {
  std::array<Keyword, kKeywordCount> out{};
  size_t n = 0;
  for (size_t i = 0; i < kRows.size(); ++i) {
    if (kRows[i].role != Role::Other && kRows[i].text != nullptr) {
      // The row index is the kind, because the enumerators and the rows expand from the same list
      // in the same order.
      out[n++] = {kRows[i].text, static_cast<TokenKind>(i)};
    }
  }
#define QUORL_KEYWORD_SPELLING(word, kind) out[n++] = {word, TokenKind::kind};
  QUORL_KEYWORD_SPELLINGS(QUORL_KEYWORD_SPELLING)
#undef QUORL_KEYWORD_SPELLING
  std::sort(out.begin(), out.end(), [](const Keyword& a, const Keyword& b) { return a.word < b.word; });
  return out;
}();

// Sizes the stack buffer in keyword_kind; CURRENT_TIMESTAMP sets it to 17.
constexpr size_t kLongestKeyword = [] {
  size_t longest = 0;
  for (const Keyword& k : kKeywords) longest = std::max(longest, k.word.size());
  return longest;
}();

}  // namespace

std::optional<std::string_view> token_text(TokenKind kind) {
  auto i = static_cast<uint16_t>(kind);
  if (i >= kTerminalCount || kRows[i].text == nullptr) return std::nullopt;
  return std::string_view(kRows[i].text);
}

std::string_view token_name(TokenKind kind) {
  auto i = static_cast<uint16_t>(kind);
  if (kind == TokenKind::ILLEGAL) return "ILLEGAL";
  if (i >= kTerminalCount) return "";
  return kRows[i].name;
}

std::optional<TokenKind> keyword_kind(std::string_view word) {
  // The upper bound must be checked before the copy, since the buffer holds only kLongestKeyword
  // bytes.
  if (word.size() < 2 || word.size() > kLongestKeyword) return std::nullopt;
  char upper[kLongestKeyword];
  for (size_t i = 0; i < word.size(); ++i) {
    auto c = static_cast<unsigned char>(word[i]);
    if (c >= 128) return std::nullopt;
    upper[i] = meridra::common::ascii_upper(static_cast<char>(c));
  }
  std::string_view key(upper, word.size());
  auto it = std::lower_bound(kKeywords.begin(), kKeywords.end(), key,
                             [](const Keyword& k, std::string_view w) { return k.word < w; });
  if (it != kKeywords.end() && it->word == key) return it->kind;
  return std::nullopt;
}

// Goes by role, not by text: LIKE_FAMILY has no fixed text yet falls back, while JOIN_WORD does
// not.
std::optional<TokenKind> fallback_kind(TokenKind kind) {
  auto i = static_cast<uint16_t>(kind);
  if (i < kTerminalCount && kRows[i].role == Role::Name) return TokenKind::IDENTIFIER;
  return std::nullopt;
}

}  // namespace quorl::parser
