/*
 * Turns front-end errors into text in two styles and completes lexer errors with their place in
 * the input. display() builds the message for a reader, and debug() writes out the fields in a
 * constructor-like form. SqlFrontEndError calls the matching method of its ParseFailure for a
 * ParserError and uses fixed tables for the lexer kinds. A lexer error starts without a position,
 * so set_error_position has to run before its text can say where it happened.
 */
#include "sql/parser/errors.hpp"

namespace quorl::parser {

std::string ParseFailure::display() const {
  switch (kind) {
    case Kind::SyntaxError: return "near \"" + text + "\": syntax error";
    case Kind::UnexpectedEof: return "unexpected end of input";
    case Kind::Custom: return text;
  }
  return text;
}

// The text goes between the quotes as it is, without escaping, so a quote inside it appears
// unchanged.
std::string ParseFailure::debug() const {
  switch (kind) {
    case Kind::SyntaxError: return "SyntaxError(\"" + text + "\")";
    case Kind::UnexpectedEof: return "UnexpectedEof";
    case Kind::Custom: return "Custom(\"" + text + "\")";
  }
  return text;
}

void SqlFrontEndError::set_error_position(uint64_t line, uint64_t column, uint64_t offset) {
  position = SourcePosition{line, column};
  uint64_t len = 0;
  // For other kinds a stored length is ignored and the span stays empty, marking just the start. A
  // bad number of length 3 at offset 7 gets the span (7, 3).
  if ((kind == Kind::BadNumber || kind == Kind::MalformedHexInteger) && length) len = *length;
  span = SourceSpan{offset, len};
}

namespace {
// These texts end in "at " because display() appends the position directly. ParserError has no
// lead, since its message comes from the failure.
const char* lead_text(SqlFrontEndError::Kind k) {
  using K = SqlFrontEndError::Kind;
  switch (k) {
    case K::UnrecognizedToken: return "unrecognized token at ";
    case K::UnterminatedLiteral: return "non-terminated literal at ";
    case K::UnterminatedBracket: return "non-terminated bracket at ";
    case K::UnterminatedBlockComment: return "non-terminated block comment at ";
    case K::BadVariableName: return "bad variable name at ";
    case K::BadNumber: return "bad number at ";
    case K::ExpectedEqualsSign: return "expected = sign at ";
    case K::MalformedBlobLiteral: return "malformed blob literal at ";
    case K::MalformedHexInteger: return "malformed hex integer at ";
    case K::ParserError: return "";
  }
  return "";
}

const char* kind_name(SqlFrontEndError::Kind k) {
  using K = SqlFrontEndError::Kind;
  switch (k) {
    case K::UnrecognizedToken: return "UnrecognizedToken";
    case K::UnterminatedLiteral: return "UnterminatedLiteral";
    case K::UnterminatedBracket: return "UnterminatedBracket";
    case K::UnterminatedBlockComment: return "UnterminatedBlockComment";
    case K::BadVariableName: return "BadVariableName";
    case K::BadNumber: return "BadNumber";
    case K::ExpectedEqualsSign: return "ExpectedEqualsSign";
    case K::MalformedBlobLiteral: return "MalformedBlobLiteral";
    case K::MalformedHexInteger: return "MalformedHexInteger";
    case K::ParserError: return "ParserError";
  }
  return "";
}

std::string position_text(const std::optional<SourcePosition>& p) {
  if (!p) return "None";
  return "Some((" + std::to_string(p->line) + ", " + std::to_string(p->column) + "))";
}
std::string span_text(const std::optional<SourceSpan>& s) {
  if (!s) return "None";
  return "Some((" + std::to_string(s->offset) + ", " + std::to_string(s->length) + "))";
}
}  // namespace

std::string SqlFrontEndError::display() const {
  std::string pos;
  if (position) pos = "(" + std::to_string(position->line) + ", " + std::to_string(position->column) + ")";
  if (kind == Kind::ParserError) {
    std::string f = failure ? failure->display() : std::string();
    // Without a position the parser's message stands alone, whereas lexer errors below say
    // "unknown position".
    return position ? f + " at " + pos : f;
  }
  return std::string(lead_text(kind)) + (position ? pos : std::string("unknown position"));
}

// For `SELECT 12a` the result is BadNumber(Some((1, 8)), Some((7, 3)), Some(3), "12a"). Position
// and span come first for the lexer kinds, while a ParserError puts its failure before them.
std::string SqlFrontEndError::debug() const {
  std::string out = kind_name(kind);
  out += "(";
  if (kind == Kind::ParserError) out += (failure ? failure->debug() : std::string("None")) + ", ";
  out += position_text(position) + ", " + span_text(span);
  if (kind == Kind::BadNumber) {
    out += ", " + (length ? "Some(" + std::to_string(*length) + ")" : std::string("None")) + ", \"" + text + "\"";
  } else if (kind == Kind::MalformedHexInteger) {
    // An empty help text is written as None, unlike the text of BadNumber, which is quoted even
    // when empty.
    out += ", " + (length ? "Some(" + std::to_string(*length) + ")" : std::string("None")) + ", " +
           (text.empty() ? std::string("None") : "Some(\"" + text + "\")");
  }
  return out + ")";
}

}  // namespace quorl::parser
