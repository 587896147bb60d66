/*
 * Clears per-command parse state and collects module arguments as slices of the SQL text, whose
 * byte offsets come from the tokens.
 */
#include "sql/parser/parser/parse_context.hpp"

#include "common/utf8.hpp"

namespace quorl::parser {

void ParseContext::reset() {
  statement.reset();
  explain = ExplainFlag::None;
  pending_constraint_name.reset();
  module_arg_span.reset();
  module_args.reset();
  pending_failure.reset();
  done = false;
}

void ParseContext::add_module_arg() {
  if (module_arg_span) {
    auto [start, end] = *module_arg_span;
    if (start <= end && end <= sql.size()) {
      std::string_view text = sql.substr(start, end - start);
      if (meridra::common::is_valid_utf8(text)) {
        if (!module_args) module_args.emplace();
        module_args->emplace_back(text);
      }
    }
  }
  module_arg_span.reset();
}

void ParseContext::extend_module_arg(const TokenValue& token) {
  // Only the first token sets the start: tokens 10..13 and 14..20 give 10..20, keeping the text
  // between them.
  if (!module_arg_span) module_arg_span = std::make_pair(token.start, token.end);
  module_arg_span->second = token.end;
}

}  // namespace quorl::parser
