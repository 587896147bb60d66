#include "sql/core/schema/entry_reader.hpp"

#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core {

EngineResult<std::optional<parser::ParsedCommand>> parse_first_statement(std::string_view sql) {
  // A stored definition is read as it stands: a refusal of a new definition (a column named rowid) would
  // leave the whole file unreadable.
  parser::SqlStatementReader reader(sql, parser::StatementSource::Stored);
  parser::SqlStatementReader::Next next = reader.next();
  if (auto* error = std::get_if<parser::SqlFrontEndError>(&next)) {
    return meridra::common::Err{EngineError(EngineError::Kind::LexerError, error->display())};
  }
  return std::move(std::get<std::optional<parser::ParsedCommand>>(next));
}

}  // namespace quorl::core
