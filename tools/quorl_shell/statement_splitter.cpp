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

}  // namespace

std::vector<ScriptPiece> split_statements(std::string_view sql) {
  using parser::TokenKind;
  using Kind = ScriptPiece::Kind;
  std::vector<ScriptPiece> out;
  parser::TokenScanner scanner(sql);
  std::size_t start = 0;
  // Position of the token in the current statement (counted up to 3, enough to recognise CREATE [TEMP]
  // TRIGGER), whether the statement is a trigger, whether the last token was a ";" of its body, and
  // whether it was the END that closes the body: an END directly after such a ";". Every other END (of a
  // CASE, nested or not) stands inside a body statement, before its ";".
  int seen = 0;
  bool create = false;
  bool temp = false;
  bool trigger = false;
  bool after_semicolon = false;
  bool after_end = false;
  for (;;) {
    if (seen == 0) {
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
      // spoils only its own statement, which ends at the next ";" after it.
      const bool swallows = error->kind == parser::SqlFrontEndError::Kind::UnterminatedLiteral ||
                            error->kind == parser::SqlFrontEndError::Kind::UnterminatedBracket ||
                            error->kind == parser::SqlFrontEndError::Kind::UnterminatedBlockComment;
      const std::size_t semicolon = swallows ? std::string_view::npos : sql.find(';', scanner.offset());
      if (semicolon == std::string_view::npos) break;
      out.push_back({Kind::Statement, sql.substr(start, semicolon + 1 - start)});
      start = semicolon + 1;
      scanner.reset(parser::TokenScanner::Mark{start, 1, 1});
      seen = 0;
      create = temp = trigger = false;
      after_semicolon = after_end = false;
      continue;
    }
    const auto& token = std::get<std::optional<parser::ScannedToken>>(r);
    if (!token) break;
    const TokenKind kind = token->kind;
    if (kind == TokenKind::SEMICOLON && (!trigger || after_end)) {
      out.push_back({Kind::Statement, sql.substr(start, token->end - start)});
      start = token->end;
      seen = 0;
      create = temp = trigger = false;
      after_semicolon = after_end = false;
      continue;
    }
    if (seen == 0) create = kind == TokenKind::CREATE;
    if (seen == 1 && create) temp = kind == TokenKind::TEMP;
    if (create && kind == TokenKind::TRIGGER && (seen == 1 || (seen == 2 && temp))) trigger = true;
    if (seen < 3) ++seen;
    after_end = after_semicolon && kind == TokenKind::END;
    after_semicolon = kind == TokenKind::SEMICOLON;
  }
  if (start < sql.size()) out.push_back({Kind::Statement, sql.substr(start)});
  return out;
}

}  // namespace quorl::shell
