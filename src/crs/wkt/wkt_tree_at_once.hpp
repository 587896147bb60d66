// The reading of a WKT text straight into its tree, in one pass over its bytes with no list of tokens, for
// the text that is one node and nothing else but blanks, without a fault: the tree tokenize_wkt_into and
// parse_wkt_node make of it, with the same doubt about its numbers. Any other text (a fault anywhere, a
// second node after the first) is left to the two of them, which read it or name its fault. Pure functions.
#pragma once

#include <optional>

#include "crs/wkt/wkt_tree.hpp"

namespace meridra::crs {

// The root node of `parser.text`, its values in `parser.arena` and its collapsed quoted texts in
// `parser.unquoted`, with `parser.numbers_in_doubt` set as parse_wkt_node sets it; `parser.tokens` and
// `position` are not used. Nothing where the text is not so read, with `parser` as it was before.
std::optional<WktNode> read_wkt_tree_at_once(WktParser& parser);

// A bound of the tokens of `text` for the room of its values (wkt_value_room), as the lexer's would be
// about: a usual text takes some five bytes a token. Room a text outgrows is added to as it is read.
inline std::size_t wkt_tokens_about(std::string_view text) { return text.size() / 4; }

}  // namespace meridra::crs
