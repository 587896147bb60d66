// The SQL tokenizer. split_token recognises one token, whitespace run or comment at the head of a byte
// slice; TokenScanner walks a whole text with it, skips whitespace and comments, and keeps the line and
// column (both from 1, the column in bytes). Tokens are slices of the input: scanning allocates only for
// the text a BadNumber error carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "sql/parser/lexer/token_kind.hpp"
#include "sql/parser/errors.hpp"

namespace quorl::parser {

struct SplitToken {
  std::optional<TokenKind> kind;  // none for a skip (whitespace or comment)
  std::string_view text;
  size_t consumed = 0;
};

// Requires a non-empty slice; never reads past it.
std::variant<SplitToken, SqlFrontEndError> split_token(std::string_view input);

struct ScannedToken {
  TokenKind kind;
  std::string_view text;
  size_t start = 0;
  size_t end = 0;
};

class TokenScanner {
 public:
  struct Mark {
    size_t offset = 0;
    uint64_t line = 1;
    uint64_t column = 1;
  };

  explicit TokenScanner(std::string_view text) : text_(text) {}
  // The next token, none at the end of the text, or a lexer error (the scanner then stays before it).
  std::variant<std::optional<ScannedToken>, SqlFrontEndError> scan();

  Mark mark() const { return Mark{offset_, line_, column_}; }
  void reset(const Mark& m) {
    offset_ = m.offset;
    line_ = m.line;
    column_ = m.column;
  }
  size_t offset() const { return offset_; }
  uint64_t line() const { return line_; }
  uint64_t column() const { return column_; }

 private:
  void advance(size_t n);
  std::string_view text_;
  size_t offset_ = 0;
  uint64_t line_ = 1;
  uint64_t column_ = 1;
};

}  // namespace quorl::parser
