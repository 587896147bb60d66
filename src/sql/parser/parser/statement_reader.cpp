/*
 * Turns SQL text into one command per call by pulling tokens from the scanner and pushing them
 * into the parser until its context reports a finished command or a failure. Context-dependent
 * keywords are settled by looking ahead before they are fed. The parser's context carries the
 * statement, the explain flag and any pending failure from the rule actions to the closing step,
 * which empties it and checks the statement. A stop flag, set on failures met while feeding or
 * checking, ends all later calls at once.
 */
#include "sql/parser/parser/statement_reader.hpp"

#include "sql/parser/ast/checks.hpp"

namespace quorl::parser {

namespace {
bool name_like(TokenKind k) {
  return k == TokenKind::IDENTIFIER || k == TokenKind::STRING_LITERAL || k == TokenKind::JOIN_WORD ||
         k == TokenKind::WINDOW || k == TokenKind::OVER || fallback_kind(k).has_value();
}
}  // namespace

SqlStatementReader::SqlStatementReader(std::string_view sql, StatementSource source)
    : sql_(sql), source_(source), parser_(sql), scanner_(sql) {}

SqlFrontEndError SqlStatementReader::parser_error(ParseFailure f) const {
  // The span starts one byte before the scanner's offset, held at 0 because the offset is
  // unsigned: 12 gives 11, and 0 stays 0.
  uint64_t off = scanner_.offset();
  return SqlFrontEndError::parser_error(std::move(f), SourcePosition{scanner_.line(), scanner_.column()},
                                        SourceSpan{off > 0 ? off - 1 : 0, 0});
}

std::optional<SqlFrontEndError> SqlStatementReader::feed(TokenKind kind, TokenValue value) {
  // Recorded before the parser runs, since decide_contextual and the end-of-text step in next both
  // ask what was fed last.
  last_fed_ = kind;
  if (auto f = parser_.feed(kind, std::move(value))) {
    // A rule action refused the statement: clear and stop, as for every other failure.
    parser_.clear_stack();
    stopped_ = true;
    return parser_error(std::move(*f));
  }
  return std::nullopt;
}

std::variant<TokenKind, SqlFrontEndError> SqlStatementReader::decide_contextual(TokenKind kind) {
  // OVER and FILTER can only follow a closing parenthesis, as in "sum(x) OVER w". At the start of
  // a command last_fed_ is empty, which also compares unequal and gives a name.
  if ((kind == TokenKind::OVER || kind == TokenKind::FILTER) && last_fed_ != TokenKind::RIGHT_PAREN)
    return TokenKind::IDENTIFIER;
  // The lookahead moves the real scanner, so each path after this point must reset to the mark, or
  // the peeked tokens would never reach the parser.
  auto mark = scanner_.mark();
  auto peek = [this]() -> std::variant<std::optional<TokenKind>, SqlFrontEndError> {
    auto r = scanner_.scan();
    if (auto* e = std::get_if<SqlFrontEndError>(&r)) return *e;
    auto& t = std::get<std::optional<ScannedToken>>(r);
    if (!t) return std::optional<TokenKind>{};
    return std::optional<TokenKind>{t->kind};
  };
  TokenKind result = TokenKind::IDENTIFIER;
  auto first = peek();
  if (auto* e = std::get_if<SqlFrontEndError>(&first)) {
    scanner_.reset(mark);
    return *e;
  }
  auto k1 = std::get<std::optional<TokenKind>>(first);
  if (kind == TokenKind::WINDOW) {
    if (k1 && *k1 != TokenKind::ILLEGAL && name_like(*k1)) {
      auto second = peek();
      if (auto* e = std::get_if<SqlFrontEndError>(&second)) {
        scanner_.reset(mark);
        return *e;
      }
      auto k2 = std::get<std::optional<TokenKind>>(second);
      // WINDOW needs two tokens of lookahead: "WINDOW w AS" is the keyword, while "window w,"
      // leaves it a name. An empty k2, at the end of the text, compares unequal to AS.
      if (k2 == TokenKind::AS) result = kind;
    }
  } else if (kind == TokenKind::OVER) {
    // OVER takes either a parenthesis or a window name after it; FILTER, below, takes only a
    // parenthesis.
    if (k1 && *k1 != TokenKind::ILLEGAL && (*k1 == TokenKind::LEFT_PAREN || name_like(*k1))) result = kind;
  } else if (k1 == TokenKind::LEFT_PAREN) {
    result = kind;
  }
  scanner_.reset(mark);
  return result;
}

SqlStatementReader::Next SqlStatementReader::next() {
  if (stopped_) return std::optional<ParsedCommand>{};
  parser_.context().reset();
  last_fed_.reset();
  bool fed_any = false;
  auto& ctx = parser_.context();
  for (;;) {
    auto r = scanner_.scan();
    if (auto* e = std::get_if<SqlFrontEndError>(&r)) return *e;
    auto& tok = std::get<std::optional<ScannedToken>>(r);
    if (!tok) break;
    TokenKind kind = tok->kind;
    if (kind == TokenKind::ILLEGAL) {
      parser_.clear_stack();
      stopped_ = true;
      auto e = SqlFrontEndError::lexer(SqlFrontEndError::Kind::UnrecognizedToken);
      // The position is where the scanner stands now, after the bad token, while the span points
      // at the token's first byte.
      e.position = SourcePosition{scanner_.line(), scanner_.column()};
      e.span = SourceSpan{tok->start, 0};
      return e;
    }
    if (kind == TokenKind::WINDOW || kind == TokenKind::OVER || kind == TokenKind::FILTER) {
      auto d = decide_contextual(kind);
      if (auto* e = std::get_if<SqlFrontEndError>(&d)) return *e;
      kind = std::get<TokenKind>(d);
    }
    TokenValue value;
    auto fixed = token_text(kind);
    // Compared using the kind settled above, so a keyword turned into a name is not matched
    // against its keyword spelling. Text that differs from the fixed spelling is copied as
    // written.
    if (fixed && *fixed == tok->text) value.text_storage = *fixed;
    else value.text_storage = std::string(tok->text);
    value.start = tok->start;
    value.end = tok->end;
    fed_any = true;
    if (auto e = feed(kind, std::move(value))) return *e;
    if (ctx.done || ctx.pending_failure) return finish();
  }
  // Nothing but skipped text was left, so there is no command to close.
  if (!fed_any) return std::optional<ParsedCommand>{};
  if (!ctx.pending_failure) {
    auto end_value = [this] {
      TokenValue v;
      v.text_storage = std::string();
      v.start = v.end = sql_.size();
      return v;
    };
    // The last command may lack its semicolon: "SELECT 1" is fed as if it ended in ";", with an
    // empty token placed at the end of the text.
    if (last_fed_ != TokenKind::SEMICOLON) {
      if (auto e = feed(TokenKind::SEMICOLON, end_value())) return *e;
    }
    // Fed even when the added ";" was refused: the end of input then replaces that syntax error, so a
    // command cut short reports "unexpected end of input".
    if (auto e = feed(TokenKind::END_OF_INPUT, end_value())) return *e;
  }
  return finish();
}

SqlStatementReader::Next SqlStatementReader::finish() {
  parser_.clear_stack();
  auto& ctx = parser_.context();
  if (ctx.pending_failure) {
    auto f = std::move(*ctx.pending_failure);
    ctx.pending_failure.reset();
    stopped_ = true;
    return parser_error(std::move(f));
  }
  // Input that parsed without producing a statement also comes back as no command.
  if (!ctx.statement) return std::optional<ParsedCommand>{};
  ParsedStatement stmt = std::move(*ctx.statement);
  // The statement and the explain flag are cleared as they are taken, so neither can leak into the
  // next command.
  ctx.statement.reset();
  auto flag = ctx.explain;
  ctx.explain = ExplainFlag::None;
  auto kind = flag == ExplainFlag::Explain     ? ParsedCommand::Kind::Explain
              : flag == ExplainFlag::QueryPlan ? ParsedCommand::Kind::ExplainQueryPlan
                                               : ParsedCommand::Kind::Plain;
  if (auto f = check_statement(stmt, source_)) {
    stopped_ = true;
    return parser_error(std::move(*f));
  }
  return std::optional<ParsedCommand>(ParsedCommand{kind, std::move(stmt)});
}

}  // namespace quorl::parser
