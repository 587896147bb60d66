#include "statement_splitter.hpp"

#include <optional>
#include <utility>
#include <variant>

#include "sql/parser/lexer/scanner.hpp"

namespace quorl::shell {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Whether only blanks stand between the start of its line and `at`.
bool at_line_start(std::string_view sql, std::size_t at) {
  while (at > 0 && is_blank(sql[at - 1])) --at;
  return at == 0 || sql[at - 1] == '\n';
}

// The command line that begins the text after `offset` when only whitespace and comments come before
// it: its first and one-past-last byte, the line break and trailing blanks left out.
std::optional<std::pair<std::size_t, std::size_t>> command_at(std::string_view sql, std::size_t offset) {
  std::size_t at = offset;
  while (at < sql.size()) {
    if (sql[at] == '.' && at_line_start(sql, at)) {
      std::size_t end = sql.find('\n', at);
      if (end == std::string_view::npos) end = sql.size();
      while (is_blank(sql[end - 1])) --end;  // stops at the "." itself
      return std::pair{at, end};
    }
    auto r = parser::split_token(sql.substr(at));
    const auto* split = std::get_if<parser::SplitToken>(&r);
    if (!split || split->kind) return std::nullopt;
    at += split->consumed;
  }
  return std::nullopt;
}

// Where the head of a statement stands on the way to CREATE [TEMP] TRIGGER, an EXPLAIN or EXPLAIN QUERY
// PLAN in front allowed: a trigger's body is only known as one from these first words, and an EXPLAIN
// of a trigger must not let its body's statements loose as statements of their own.
enum class Head : unsigned char { Start, Explain, Query, Plan, Create, Temp, Trigger, Other };

Head next_head(Head head, parser::TokenKind kind) {
  using parser::TokenKind;
  switch (head) {
    case Head::Start:
      if (kind == TokenKind::EXPLAIN) return Head::Explain;
      return kind == TokenKind::CREATE ? Head::Create : Head::Other;
    case Head::Explain:
      if (kind == TokenKind::QUERY) return Head::Query;
      return kind == TokenKind::CREATE ? Head::Create : Head::Other;
    case Head::Query: return kind == TokenKind::PLAN ? Head::Plan : Head::Other;
    case Head::Plan: return kind == TokenKind::CREATE ? Head::Create : Head::Other;
    case Head::Create:
      if (kind == TokenKind::TEMP) return Head::Temp;
      return kind == TokenKind::TRIGGER ? Head::Trigger : Head::Other;
    case Head::Temp: return kind == TokenKind::TRIGGER ? Head::Trigger : Head::Other;
    case Head::Trigger:
    case Head::Other: break;
  }
  return head;
}

// How many bytes a bad token takes before the scan resumes: a malformed number its own length, anything
// else its first byte. Resuming right after it, and not at the next ";", keeps a quote or comment that
// follows it whole, so a ";" inside them never ends the statement.
std::size_t bad_token_length(const parser::SqlFrontEndError& error) {
  return error.length && *error.length > 0 ? static_cast<std::size_t>(*error.length) : 1;
}

// An ILLEGAL token of the tokenizer runs to the next blank and may hold quotes and ";". Only a blob
// literal with bad digits (X'..') is a token of its own; any other stands for its first byte alone.
bool illegal_is_whole(std::string_view text) {
  return text.size() >= 2 && (text[0] == 'x' || text[0] == 'X') && text[1] == '\'';
}

}  // namespace

std::vector<ScriptPiece> split_statements(std::string_view sql) {
  using parser::TokenKind;
  using Kind = ScriptPiece::Kind;
  std::vector<ScriptPiece> out;
  parser::TokenScanner scanner(sql);
  std::size_t start = 0;
  // Whether the statement has a token yet, how far its head went towards a trigger, whether the last
  // token was a ";" of a trigger's body, and whether it was the END that closes the body: an END
  // directly after such a ";". Every other END (of a CASE, nested or not) stands inside a body
  // statement, before its ";". A bad token counts as a token of its statement but moves no head.
  bool empty = true;
  Head head = Head::Start;
  bool after_semicolon = false;
  bool after_end = false;
  for (;;) {
    if (empty) {
      if (auto command = command_at(sql, start)) {
        out.push_back({Kind::Command, sql.substr(command->first, command->second - command->first)});
        start = sql.find('\n', command->first);
        start = start == std::string_view::npos ? sql.size() : start + 1;
        scanner.reset(parser::TokenScanner::Mark{start, 1, 1});
        continue;
      }
    }
    auto r = scanner.scan();
    if (const auto* error = std::get_if<parser::SqlFrontEndError>(&r)) {
      // An unterminated quote, bracket or comment swallows the rest of the text; any other bad token
      // spoils its statement, which goes on to its own end as if the token were sound.
      if (error->kind == parser::SqlFrontEndError::Kind::UnterminatedLiteral ||
          error->kind == parser::SqlFrontEndError::Kind::UnterminatedBracket ||
          error->kind == parser::SqlFrontEndError::Kind::UnterminatedBlockComment) {
        break;
      }
      scanner.reset(parser::TokenScanner::Mark{scanner.offset() + bad_token_length(*error), 1, 1});
      empty = after_semicolon = after_end = false;
      continue;
    }
    const auto& token = std::get<std::optional<parser::ScannedToken>>(r);
    if (!token) break;
    const TokenKind kind = token->kind;
    empty = false;
    if (kind == TokenKind::ILLEGAL && !illegal_is_whole(token->text)) {
      scanner.reset(parser::TokenScanner::Mark{token->start + 1, 1, 1});
      after_semicolon = after_end = false;
      continue;
    }
    if (kind == TokenKind::SEMICOLON && (head != Head::Trigger || after_end)) {
      out.push_back({Kind::Statement, sql.substr(start, token->end - start)});
      start = token->end;
      empty = true;
      head = Head::Start;
      after_semicolon = after_end = false;
      continue;
    }
    head = next_head(head, kind);
    after_end = after_semicolon && kind == TokenKind::END;
    after_semicolon = kind == TokenKind::SEMICOLON;
  }
  if (start < sql.size()) out.push_back({Kind::Statement, sql.substr(start)});
  return out;
}

}  // namespace quorl::shell
