#include "statement_splitter.hpp"

#include <variant>

#include "sql/parser/lexer/scanner.hpp"

namespace quorl::shell {

std::vector<std::string_view> split_statements(std::string_view sql) {
  using parser::TokenKind;
  std::vector<std::string_view> out;
  parser::TokenScanner scanner(sql);
  std::size_t start = 0;
  // Position of the token in the current statement (counted up to 3, enough to recognise CREATE [TEMP]
  // TRIGGER), whether the statement is a trigger, and whether the last token was END.
  int seen = 0;
  bool create = false;
  bool temp = false;
  bool trigger = false;
  bool after_end = false;
  for (;;) {
    auto r = scanner.scan();
    if (const auto* error = std::get_if<parser::SqlFrontEndError>(&r)) {
      // An unterminated quote, bracket or comment swallows the rest of the text; any other bad token
      // spoils only its own statement, which ends at the next ";" after it.
      const bool swallows = error->kind == parser::SqlFrontEndError::Kind::UnterminatedLiteral ||
                            error->kind == parser::SqlFrontEndError::Kind::UnterminatedBracket ||
                            error->kind == parser::SqlFrontEndError::Kind::UnterminatedBlockComment;
      const std::size_t semicolon = swallows ? std::string_view::npos : sql.find(';', scanner.offset());
      if (semicolon == std::string_view::npos) break;
      out.push_back(sql.substr(start, semicolon + 1 - start));
      start = semicolon + 1;
      scanner.reset(parser::TokenScanner::Mark{start, 1, 1});
      seen = 0;
      create = temp = trigger = false;
      after_end = false;
      continue;
    }
    const auto& token = std::get<std::optional<parser::ScannedToken>>(r);
    if (!token) break;
    const TokenKind kind = token->kind;
    if (kind == TokenKind::SEMICOLON && (!trigger || after_end)) {
      out.push_back(sql.substr(start, token->end - start));
      start = token->end;
      seen = 0;
      create = temp = trigger = false;
      after_end = false;
      continue;
    }
    if (seen == 0) create = kind == TokenKind::CREATE;
    if (seen == 1 && create) temp = kind == TokenKind::TEMP;
    if (create && kind == TokenKind::TRIGGER && (seen == 1 || (seen == 2 && temp))) trigger = true;
    if (seen < 3) ++seen;
    after_end = kind == TokenKind::END;
  }
  if (start < sql.size()) out.push_back(sql.substr(start));
  return out;
}

}  // namespace quorl::shell
