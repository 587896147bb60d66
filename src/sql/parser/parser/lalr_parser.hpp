// The table-driven LALR(1) parser: consumes one token per call, runs the rule actions on reductions and
// leaves a syntax error in the parse context's pending failure. Belongs to one statement reader.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sql/parser/lexer/token_kind.hpp"
#include "sql/parser/errors.hpp"
#include "sql/parser/parser/parse_context.hpp"
#include "sql/parser/parser/rule_actions.hpp"

namespace quorl::parser {

// The parser stack may not grow beyond this many entries: nesting that deep is refused as an ordinary
// parse error ("parser stack overflow") instead of building trees too deep for the recursive walks.
inline constexpr size_t kMaxParserStackDepth = 4000;

class LalrParser {
 public:
  explicit LalrParser(std::string_view sql);

  // Feeds one token (END_OF_INPUT included). Returns a rule action's failure; a syntax error is left in
  // the context's pending failure instead.
  std::optional<ParseFailure> feed(TokenKind major, TokenValue token);
  // Removes every entry above the initial one, releasing its value.
  void clear_stack();

  ParseContext& context() { return ctx_; }
  size_t top() const { return top_; }
  size_t stack_capacity() const { return stack_.size(); }

 private:
  uint16_t find_action(uint16_t state, TokenKind major) const;
  // Runs the rule's action and the common tail; the new top state, or the action's failure.
  std::optional<ParseFailure> reduce(int rule, uint16_t& new_state);
  void push(uint16_t state, uint16_t major, ParseValue value);

  ParseContext ctx_;
  std::vector<StackEntry> stack_;
  size_t top_ = 0;
};

}  // namespace quorl::parser
