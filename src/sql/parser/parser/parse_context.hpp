// The state that grammar actions share with the statement reader: the finished statement, the EXPLAIN
// flag, the done flag, the pending CONSTRAINT name, the module arguments of CREATE VIRTUAL TABLE and the
// pending syntax failure. One context per reader; reset between commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/parser/ast/statement.hpp"
#include "sql/parser/errors.hpp"
#include "sql/parser/parser/parse_value.hpp"

namespace quorl::parser {

enum class ExplainFlag : uint8_t { None, Explain, QueryPlan };

struct ParseContext {
  std::optional<std::pair<size_t, size_t>> module_arg_span;
  std::optional<ParseFailure> pending_failure;
  std::optional<Name> pending_constraint_name;
  std::optional<std::vector<std::string>> module_args;
  std::optional<ParsedStatement> statement;
  std::string_view sql;
  bool done = false;
  ExplainFlag explain = ExplainFlag::None;

  explicit ParseContext(std::string_view text) : sql(text) {}

  void reset();
  // Appends the SQL text under the pending span (when valid UTF-8) to the argument list; clears the span.
  void add_module_arg();
  // Widens the pending span to cover the token.
  void extend_module_arg(const TokenValue& token);
};

}  // namespace quorl::parser
