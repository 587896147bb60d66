// Token kinds of the SQL dialect: one number per terminal of the grammar, their fixed texts, the
// keyword map and the fallback of keywords to IDENTIFIER. All static, read-only data, generated from the one
// list in token_kind_list.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/parser/lexer/token_kind_list.hpp"

namespace quorl::parser {

enum class TokenKind : uint16_t {
#define QUORL_TOKEN_ENUMERATOR(kind, text, role) kind,
  QUORL_TOKEN_KINDS(QUORL_TOKEN_ENUMERATOR)
#undef QUORL_TOKEN_ENUMERATOR
  // Not a terminal of the grammar: the scanner's verdict on bytes that start no token.
  ILLEGAL = 185,
};

// END_OF_INPUT and the grammar terminals: every row of the list.
#define QUORL_TOKEN_ROW(kind, text, role) +1
inline constexpr uint16_t kTerminalCount = 0 QUORL_TOKEN_KINDS(QUORL_TOKEN_ROW);
#undef QUORL_TOKEN_ROW
static_assert(kTerminalCount <= static_cast<uint16_t>(TokenKind::ILLEGAL), "ILLEGAL lies above every terminal");

// Fixed text of a kind ("AND", "("), or none for kinds whose text varies and for ILLEGAL.
std::optional<std::string_view> token_text(TokenKind kind);
// Keyword lookup: exact length, ASCII case folded. Only words of 2..17 ASCII bytes can match.
std::optional<TokenKind> keyword_kind(std::string_view word);
// IDENTIFIER for the keywords that may stand as names, none otherwise.
std::optional<TokenKind> fallback_kind(TokenKind kind);
// Name of a kind as in the grammar ("LEFT_PAREN"); "NULL" for NULL_.
std::string_view token_name(TokenKind kind);

}  // namespace quorl::parser
