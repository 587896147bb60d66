// Reading the SQL text stored in one sqlite_schema row: its first statement, when it is a plain
// (non-EXPLAIN) statement of the wanted kind.
#pragma once

#include <optional>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

// The first command of the text, read as a stored definition (parser::StatementSource::Stored), none
// when the text holds no statement; the front end's error comes back as LexerError carrying the front
// end's own text.
EngineResult<std::optional<parser::ParsedCommand>> parse_first_statement(std::string_view sql);

// The statement of a plain command when it is of kind T (held inline or on the heap), else null.
template <class T>
T* plain_statement(std::optional<parser::ParsedCommand>& command) {
  if (!command || command->kind != parser::ParsedCommand::Kind::Plain) return nullptr;
  return command->statement.get<T>();
}

}  // namespace quorl::core
