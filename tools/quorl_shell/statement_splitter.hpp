// Splits an SQL script into its statements, so that a statement that fails to parse does not take the
// rest of the script with it. A statement ends at a ";" token; inside CREATE [TEMP] TRIGGER, also behind
// EXPLAIN or EXPLAIN QUERY PLAN, the ";" after each body statement does not end it, only the one after
// the closing END does, the END that follows a body statement's ";" (a CASE's END comes before its
// statement's ";"): no piece of a trigger's body ever stands as a statement of its own. Quotes and
// comments are the tokenizer's, so a ";" inside them never splits. A line whose first non-blank
// character is "." where a statement would begin is a shell command of its own, up to the end of that
// line: no SQL statement can begin with ".", and taking the line as the start of one would join it to the
// statement after it.
#pragma once

#include <string_view>
#include <vector>

namespace quorl::shell {

struct ScriptPiece {
  enum class Kind : unsigned char { Statement, Command };
  Kind kind = Kind::Statement;
  std::string_view text;
};

// The pieces in order. A statement keeps its closing ";" (the last may have none); a command is its line
// without the line break and trailing blanks. A bad token spoils its statement but ends nothing: the scan
// goes on right after it, so its statement ends where it would have ended without it (a ";" inside a
// later quote or comment, or inside a trigger's body, still ends nothing); an unterminated quote, bracket
// or comment makes one statement from its start to the end.
std::vector<ScriptPiece> split_statements(std::string_view sql);

}  // namespace quorl::shell
