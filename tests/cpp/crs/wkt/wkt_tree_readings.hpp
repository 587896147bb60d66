// A text's tree read straight from its bytes (read_wkt_tree_at_once) held to the tree its tokens make
// (tokenize_wkt_into, then parse_wkt_node): both are written out as a dump of every node, value kind and
// value (numbers to the bit), with the doubt about numbers, or as the failure's message.
#pragma once

#include <charconv>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "crs/wkt/wkt_lexemes.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "crs/wkt/wkt_tree_at_once.hpp"

namespace meridra::crs::testing {

inline void dump_into(std::string& out, const WktNode& node) {
  out += "N<";
  out += node.keyword;
  out += ">[";
  for (const WktValue& v : node.children) {
    if (const auto* n = std::get_if<WktNode>(&v)) dump_into(out, *n);
    if (const auto* t = std::get_if<WktText>(&v)) out += "T<" + std::string(t->text) + ">";
    if (const auto* w = std::get_if<WktWord>(&v)) out += "W<" + std::string(w->text) + ">";
    if (const auto* x = std::get_if<WktNumber>(&v)) {
      char digits[64];
      const auto written = std::to_chars(digits, digits + sizeof digits, x->value, std::chars_format::hex);
      out += "X<" + std::string(digits, written.ptr) + ">";
    }
    out += ",";
  }
  out += "]";
}

inline std::string dump(const WktNode& root, bool numbers_in_doubt) {
  std::string out = numbers_in_doubt ? "doubt " : "sure ";
  dump_into(out, root);
  return out;
}

// How the tokens read a text: the tree's dump, or the failure; `whole` where the tree is all the text.
struct TokensReading {
  std::string outcome;
  bool whole = false;
};

inline TokensReading read_by_tokens(std::string_view text) {
  TokensReading reading;
  std::vector<WktToken> tokens;
  if (const engine::OpStatus lexed = tokenize_wkt_into(text, tokens); !lexed.ok()) {
    reading.outcome = "failure: " + lexed.error().fmt();
    return reading;
  }
  if (tokens.empty()) {
    reading.outcome = "no tokens";
    return reading;
  }
  std::pmr::monotonic_buffer_resource arena;
  WktParser parser(tokens, text, arena);
  const engine::OpResult<WktNode> root = parse_wkt_node(parser);
  if (!root.ok()) {
    reading.outcome = "failure: " + root.error().fmt();
    return reading;
  }
  reading.outcome = dump(*root, parser.numbers_in_doubt);
  reading.whole = parser.position == tokens.size();
  return reading;
}

// Empty where the two readings agree: a text read at once is read so by the tokens, as all the text, to
// the same tree; a text the tokens read whole that starts with a keyword is read at once. Else what differs.
inline std::string at_once_disagreement(std::string_view text) {
  const TokensReading by_tokens = read_by_tokens(text);
  std::vector<WktToken> none;
  std::pmr::monotonic_buffer_resource arena;
  WktParser parser(none, text, arena);
  const std::optional<WktNode> at_once = read_wkt_tree_at_once(parser);
  if (!at_once.has_value()) {
    const std::size_t first = wkt_blanks_end(text, 0);
    const bool keyword_first = first < text.size() && wkt_byte_starts(text[first]) == WktByte::Word;
    if (by_tokens.whole && keyword_first) return "not read at once; the tokens read " + by_tokens.outcome;
    if (!parser.unquoted.empty() || parser.numbers_in_doubt) return "not read at once, and the parser changed";
    return "";
  }
  if (!by_tokens.whole) return "read at once; the tokens give " + by_tokens.outcome;
  const std::string tree = dump(*at_once, parser.numbers_in_doubt);
  if (tree != by_tokens.outcome) return "at once " + tree + "\nby tokens " + by_tokens.outcome;
  return "";
}

}  // namespace meridra::crs::testing
