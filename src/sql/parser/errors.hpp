// Errors of the SQL front end, shared by the lexer, the tree checks and the parser: ParseFailure (the
// parser's own: a syntax error, an unexpected end of input, or the fixed message of a tree check) and
// SqlFrontEndError (what the statement reader returns: a lexer error or a ParserError, each with an optional
// position and span).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorl::parser {

struct ParseFailure {
  enum class Kind : uint8_t { SyntaxError, UnexpectedEof, Custom };
  Kind kind;
  std::string text;  // the offending token's text, or the check's message

  static ParseFailure syntax_error(std::string token) { return {Kind::SyntaxError, std::move(token)}; }
  static ParseFailure unexpected_eof() { return {Kind::UnexpectedEof, {}}; }
  static ParseFailure custom(std::string message) { return {Kind::Custom, std::move(message)}; }

  std::string display() const;
  std::string debug() const;
  bool operator==(const ParseFailure&) const = default;
};

// (line, column), both from 1; the column counts bytes.
struct SourcePosition {
  uint64_t line = 1;
  uint64_t column = 1;
  bool operator==(const SourcePosition&) const = default;
};

// (byte offset, length)
struct SourceSpan {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool operator==(const SourceSpan&) const = default;
};

struct SqlFrontEndError {
  enum class Kind : uint8_t {
    UnrecognizedToken,
    UnterminatedLiteral,
    UnterminatedBracket,
    UnterminatedBlockComment,
    BadVariableName,
    BadNumber,
    ExpectedEqualsSign,
    MalformedBlobLiteral,
    MalformedHexInteger,
    ParserError,
  };
  Kind kind;
  std::optional<SourcePosition> position;
  std::optional<SourceSpan> span;
  std::optional<uint64_t> length;       // BadNumber, MalformedHexInteger
  std::string text;                     // BadNumber: the bad number's text; MalformedHexInteger: help text
  std::optional<ParseFailure> failure;  // ParserError

  static SqlFrontEndError lexer(Kind k) { return SqlFrontEndError{k, {}, {}, {}, {}, {}}; }
  static SqlFrontEndError parser_error(ParseFailure f, SourcePosition pos, SourceSpan span) {
    return SqlFrontEndError{Kind::ParserError, pos, span, {}, {}, std::move(f)};
  }
  // Fills the position of a lexer error: the span length is 0 except for BadNumber and
  // MalformedHexInteger, which carry their own length.
  void set_error_position(uint64_t line, uint64_t column, uint64_t offset);
  std::string display() const;
  std::string debug() const;
};

}  // namespace quorl::parser
