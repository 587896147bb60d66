// Test helpers: parse one statement or collect the first error.
#pragma once

#include <string>
#include <vector>

#include "sql/parser/ast/sql_text.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::parser::testing {

struct ParseOutcome {
  std::vector<ParsedCommand> commands;
  std::optional<SqlFrontEndError> error;
};

inline ParseOutcome parse_all(std::string_view sql) {
  ParseOutcome out;
  SqlStatementReader reader(sql);
  for (int i = 0; i < 1000; ++i) {
    auto r = reader.next();
    if (auto* e = std::get_if<SqlFrontEndError>(&r)) {
      out.error = *e;
      break;
    }
    auto& c = std::get<std::optional<ParsedCommand>>(r);
    if (!c) break;
    out.commands.push_back(std::move(*c));
  }
  return out;
}

// The one statement of a text; fails the test (returns null) on anything else.
inline std::optional<ParsedStatement> parse_one(std::string_view sql, std::string* error = nullptr) {
  auto out = parse_all(sql);
  if (out.error) {
    if (error) *error = out.error->display();
    return std::nullopt;
  }
  if (out.commands.size() != 1) {
    if (error) *error = "expected one command, got " + std::to_string(out.commands.size());
    return std::nullopt;
  }
  return std::move(out.commands[0].statement);
}

inline std::string first_error(std::string_view sql) {
  auto out = parse_all(sql);
  return out.error ? out.error->display() : std::string("<no error>");
}

}  // namespace quorl::parser::testing
