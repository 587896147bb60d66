// Entry point of the SQL front end: splits an SQL text into commands. Each call of next scans tokens, feeds
// them to the parser until one command is complete, checks the statement and returns it. After any error
// the reader stops: every further call returns no command (a lexer error is returned again, since the
// scanner stays before the failing text). Borrows its text; one thread at a time.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "sql/parser/ast/checks.hpp"
#include "sql/parser/ast/statement.hpp"
#include "sql/parser/lexer/scanner.hpp"
#include "sql/parser/errors.hpp"
#include "sql/parser/parser/lalr_parser.hpp"

namespace quorl::parser {

class SqlStatementReader {
 public:
  using Next = std::variant<std::optional<ParsedCommand>, SqlFrontEndError>;

  explicit SqlStatementReader(std::string_view sql, StatementSource source = StatementSource::Typed);
  // An error, no command (end of the text, or after a failure), or the next command.
  Next next();
  // The byte offset just past the last command read (a character boundary of the text).
  size_t offset() const { return scanner_.offset(); }

 private:
  std::optional<SqlFrontEndError> feed(TokenKind kind, TokenValue value);
  Next finish();
  SqlFrontEndError parser_error(ParseFailure f) const;
  // WINDOW, OVER and FILTER are keywords only where the grammar can use them; elsewhere names.
  std::variant<TokenKind, SqlFrontEndError> decide_contextual(TokenKind kind);

  std::string_view sql_;
  StatementSource source_;
  LalrParser parser_;
  TokenScanner scanner_;
  bool stopped_ = false;
  std::optional<TokenKind> last_fed_;
};

}  // namespace quorl::parser
