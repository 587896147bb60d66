// The token sink through which every syntax-tree type writes itself as SQL text. The writers emit tokens
// (a kind and an optional text); the sink alone places the spaces: one between tokens, none before ";",
// ")", "," and ".", none after "(" and ".". Two sinks: a growable string (never fails) and an output
// stream (a failed write ends the writing). A sink belongs to one writing at a time.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "sql/parser/lexer/token_kind.hpp"

namespace quorl::parser {

struct StringOutput {
  std::string* out;
  bool write(std::string_view s) {
    out->append(s);
    return true;
  }
};

struct StreamOutput {
  std::ostream* out;
  bool write(std::string_view s) {
    out->write(s.data(), static_cast<std::streamsize>(s.size()));
    return static_cast<bool>(*out);
  }
};

template <class Output>
class TokenWriter {
 public:
  explicit TokenWriter(Output out) : out_(out) {}

  // Writes one token; false when the output failed.
  bool append(TokenKind kind, std::optional<std::string_view> text = std::nullopt) {
    if (!spaced_ && kind != TokenKind::SEMICOLON && kind != TokenKind::RIGHT_PAREN && kind != TokenKind::COMMA &&
        kind != TokenKind::DOT) {
      if (!out_.write(" ")) return false;
      spaced_ = true;
    }
    if (kind == TokenKind::BLOB_LITERAL) {
      if (!out_.write("X'")) return false;
      if (text && !out_.write(*text)) return false;
      return out_.write("'");
    }
    if (auto fixed = token_text(kind)) {
      if (!out_.write(*fixed)) return false;
      spaced_ = kind == TokenKind::LEFT_PAREN || kind == TokenKind::DOT;
    }
    if (text) {
      spaced_ = text->find_first_not_of(" \t\n\f\r") == std::string_view::npos;
      if (!out_.write(*text)) return false;
    }
    return true;
  }

 private:
  Output out_;
  bool spaced_ = true;
};

using StringTokenWriter = TokenWriter<StringOutput>;
using FormatterTokenWriter = TokenWriter<StreamOutput>;

}  // namespace quorl::parser
