// Splits an SQL script into its statements, so that a statement that fails to parse does not take the
// rest of the script with it. A statement ends at a ";" token; inside CREATE TRIGGER the ";" after each
// body statement does not end it, only the one after the closing END does. Quotes and comments are the
// tokenizer's, so a ";" inside them never splits.
#pragma once

#include <string_view>
#include <vector>

namespace quorl::shell {

// The pieces in order, each with its closing ";" (the last may have none). A bad token ends its piece at
// the next ";"; an unterminated quote, bracket or comment makes one piece from its statement to the end.
std::vector<std::string_view> split_statements(std::string_view sql);

}  // namespace quorl::shell
