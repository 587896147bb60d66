#include "crs/wkt/wkt_tree.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "common/utf8.hpp"

namespace meridra::crs {

using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A quoted string starting at `i` (on the opening quote); `i` ends past the closing quote. Bytes are
// copied unchanged, so UTF-8 inside quotes survives as it is.
bool scan_quoted(std::string_view text, std::size_t& i, std::string& out) {
  ++i;
  for (;;) {
    // The bytes up to the next quote, at once: a name is tens of bytes long.
    const std::size_t quote = text.find('"', i);
    if (quote == std::string_view::npos) {
      i = text.size();
      return false;
    }
    out.append(text.substr(i, quote - i));
    i = quote + 1;
    if (i < text.size() && text[i] == '"') {
      out.push_back('"');
      ++i;
      continue;
    }
    return true;
  }
}

// The longest run of digits, points and exponent marks, with a sign only first or right after an
// exponent mark; the run must then be one well-formed decimal number.
std::optional<double> scan_number(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size()) {
    const char c = text[i];
    const bool sign_here = (c == '+' || c == '-') &&
                           (i == start || text[i - 1] == 'e' || text[i - 1] == 'E');
    if (!(is_digit(c) || c == '.' || c == 'e' || c == 'E' || sign_here)) break;
    ++i;
  }
  std::string_view run = text.substr(start, i - start);
  // The run holds no letters but exponent marks, so "inf" and "nan" cannot reach the conversion.
  return common::parse_double(run);
}

}  // namespace

OpResult<std::vector<WktToken>> tokenize_wkt(std::string_view text) {
  std::vector<WktToken> tokens;
  MERIDRA_CHECK(tokenize_wkt_into(text, tokens));
  return tokens;
}

engine::OpStatus tokenize_wkt_into(std::string_view text, std::vector<WktToken>& tokens) {
  tokens.clear();
  // A token takes about five characters of a usual text (a keyword, a bracket, a number, a comma).
  tokens.reserve(text.size() / 4);
  std::size_t i = 0;
  // Characters before byte i: every byte except the continuation bytes of UTF-8 starts one, so in a text
  // of ASCII only (as nearly every CRS text is) they are its bytes.
  const bool ascii = std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
  std::size_t chars = 0;
  std::size_t counted = 0;
  auto character_at = [&](std::size_t byte) {
    if (ascii) return byte;
    for (; counted < byte; ++counted) {
      if ((static_cast<unsigned char>(text[counted]) & 0xC0) != 0x80) ++chars;
    }
    return chars;
  };
  // The brackets open so far, innermost last: each one's token and the commas at its level.
  struct Level {
    std::size_t open;
    std::size_t commas;
  };
  std::vector<Level> levels;
  auto place = [&](std::size_t byte) { return " at character " + std::to_string(character_at(byte)); };
  while (i < text.size()) {
    const char c = text[i];
    const std::size_t start = i;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (c == '"') {
      WktToken t{WktToken::Kind::Quoted, 0, {}, 0, character_at(start)};
      if (!scan_quoted(text, i, t.text)) {
        return wkt_structure_error("the quoted text that starts" + place(start) + " has no closing quote");
      }
      tokens.push_back(std::move(t));
    } else if (c == '[' || c == '(') {
      levels.push_back({tokens.size(), 0});
      tokens.push_back({WktToken::Kind::Open, 0, {}, 0, character_at(start)});
      ++i;
    } else if (c == ']' || c == ')') {
      if (!levels.empty()) {
        // No more values than the tokens between the brackets can make (a value and a comma each), so that
        // a run of commas asks for no room the values cannot fill.
        const Level level = levels.back();
        levels.pop_back();
        const std::size_t inside = tokens.size() - level.open - 1;
        const std::size_t values = inside == 0 ? 0 : std::min(level.commas + 1, (inside + 1) / 2);
        tokens[level.open].values = static_cast<std::uint32_t>(std::min<std::size_t>(values, UINT32_MAX));
      }
      tokens.push_back({WktToken::Kind::Close, 0, {}, 0, character_at(start)});
      ++i;
    } else if (c == ',') {
      if (!levels.empty()) ++levels.back().commas;
      tokens.push_back({WktToken::Kind::Comma, 0, {}, 0, character_at(start)});
      ++i;
    } else if (is_ascii_letter(c) || c == '_') {
      while (i < text.size() && (is_ascii_letter(text[i]) || is_digit(text[i]) || text[i] == '_')) ++i;
      tokens.push_back(
          {WktToken::Kind::Word, 0, std::string(text.substr(start, i - start)), 0, character_at(start)});
    } else if (is_digit(c) || c == '+' || c == '-' || c == '.') {
      auto value = scan_number(text, i);
      const std::string_view written = text.substr(start, i - start);
      if (!value.has_value()) {
        return wkt_structure_error(common::quoted(written) + place(start) + " is not a number");
      }
      // Digits too large for a double would read as an infinity, which no WKT text can write back.
      if (std::isinf(*value)) {
        return common::Err{OpError::invalid_crs("WKT number out of range: " + std::string(written))};
      }
      tokens.push_back({WktToken::Kind::Number, 0, {}, *value, character_at(start)});
    } else {
      const common::DecodedChar d = common::decode_utf8(text, i);
      return wkt_structure_error("unexpected character " + common::quoted(text.substr(i, d.length)) + place(start));
    }
  }
  return common::Unit{};
}

namespace {

bool token_is(const WktParser& p, std::size_t at, WktToken::Kind kind) {
  return at < p.tokens.size() && p.tokens[at].kind == kind;
}

}  // namespace

std::string wkt_found_at(const WktParser& p, std::size_t at) {
  if (at >= p.tokens.size()) return "the end of the text";
  const WktToken& t = p.tokens[at];
  std::string what;
  switch (t.kind) {
    case WktToken::Kind::Word: what = t.text; break;
    case WktToken::Kind::Quoted: what = "a quoted text"; break;
    case WktToken::Kind::Number: what = "a number"; break;
    case WktToken::Kind::Open: what = "\"[\""; break;
    case WktToken::Kind::Close: what = "\"]\""; break;
    case WktToken::Kind::Comma: what = "\",\""; break;
  }
  return what + " at character " + std::to_string(t.at);
}

namespace {

// The node whose bracket is open while its children are read, for messages.
struct OpenNode {
  std::string_view keyword;
  std::size_t at;  // character of the keyword
};

common::Err<OpError> error_in(const WktParser& p, const OpenNode& node, std::string_view expected) {
  const std::string where = std::string(node.keyword) + "[ (opened at character " + std::to_string(node.at) + ")";
  if (p.position >= p.tokens.size()) {
    return wkt_structure_error("the text ends inside " + where + ", before its \"]\"");
  }
  return wkt_structure_error("expected " + std::string(expected) + " in " + where + ", found " +
                             wkt_found_at(p, p.position));
}

OpResult<WktValue> parse_value(WktParser& p, const OpenNode& parent);

OpResult<WktNode> parse_node_body(WktParser& p) {
  if (!token_is(p, p.position, WktToken::Kind::Word)) {
    return wkt_structure_error("expected a keyword, found " + wkt_found_at(p, p.position));
  }
  if (!token_is(p, p.position + 1, WktToken::Kind::Open)) {
    return wkt_structure_error("expected \"[\" after " + p.tokens[p.position].text + ", found " +
                               wkt_found_at(p, p.position + 1));
  }
  // Each token is read once: its text moves into the tree.
  WktNode node{std::move(p.tokens[p.position].text), {}};
  const OpenNode open{node.keyword, p.tokens[p.position].at};
  const std::size_t values = p.tokens[p.position + 1].values;
  p.position += 2;
  if (token_is(p, p.position, WktToken::Kind::Close)) {
    ++p.position;
    return node;
  }
  // Room for the values the tokenizer counted; a bracket that never closes has no count, and then room for
  // four (most nodes hold a name and a few values) spares the vector its growth from one.
  node.children.reserve(values != 0 ? values : 4);
  for (;;) {
    MERIDRA_TRY(WktValue value, parse_value(p, open));
    node.children.push_back(std::move(value));
    if (token_is(p, p.position, WktToken::Kind::Close)) {
      ++p.position;
      return node;
    }
    if (!token_is(p, p.position, WktToken::Kind::Comma)) return error_in(p, open, "\",\" or \"]\"");
    ++p.position;
  }
}

OpResult<WktValue> parse_value(WktParser& p, const OpenNode& parent) {
  if (p.position >= p.tokens.size()) return error_in(p, parent, "a value");
  WktToken& t = p.tokens[p.position];
  switch (t.kind) {
    case WktToken::Kind::Number:
      ++p.position;
      return WktValue{WktNumber{t.number}};
    case WktToken::Kind::Quoted:
      ++p.position;
      return WktValue{WktText{std::move(t.text)}};
    case WktToken::Kind::Word:
      if (token_is(p, p.position + 1, WktToken::Kind::Open)) {
        MERIDRA_TRY(WktNode child, parse_wkt_node(p));
        return WktValue{std::move(child)};
      }
      ++p.position;
      return WktValue{WktWord{std::move(t.text)}};
    default:
      return error_in(p, parent, "a value");
  }
}

}  // namespace

OpResult<WktNode> parse_wkt_node(WktParser& parser) {
  if (parser.depth >= kWktMaxDepth) {
    return wkt_structure_error("more than " + std::to_string(kWktMaxDepth) + " levels of brackets, at " +
                               wkt_found_at(parser, parser.position));
  }
  ++parser.depth;
  OpResult<WktNode> node = parse_node_body(parser);
  --parser.depth;
  return node;
}

bool wkt_keyword_eq(std::string_view a, std::string_view b) noexcept { return common::equals_ignore_ascii_case(a, b); }

namespace {

// Nodes whose values are numbers only (beside a quoted name first and nested nodes). A bare word or a
// later quoted text there ("abc" as an inverse flattening, "inf" as a false easting) is no number:
// counted past, it would leave the reader's default (a sphere, a zero) in its place.
constexpr std::string_view kNumberNodes[] = {
    "SPHEROID",   "ELLIPSOID",  "PRIMEM",    "PRIMEMERIDIAN", "TOWGS84", "PARAMETER", "UNIT",
    "ANGLEUNIT",  "LENGTHUNIT", "SCALEUNIT", "BBOX",          "ENSEMBLEACCURACY",
};

bool holds_numbers_only(std::string_view keyword) {
  for (std::string_view k : kNumberNodes) {
    if (wkt_keyword_eq(keyword, k)) return true;
  }
  return false;
}

// Nodes whose first number is the size of a unit in its SI unit (metre, radian, second, or 1).
constexpr std::string_view kUnitNodes[] = {"UNIT",      "LENGTHUNIT", "ANGLEUNIT",
                                           "SCALEUNIT", "TIMEUNIT",   "PARAMETRICUNIT"};

bool is_unit_node(std::string_view keyword) {
  for (std::string_view k : kUnitNodes) {
    if (wkt_keyword_eq(keyword, k)) return true;
  }
  return false;
}

}  // namespace

engine::OpStatus wkt_check_numbers(const WktNode& node) {
  const bool numbers_only = holds_numbers_only(node.keyword);
  // Every value in the unit is multiplied by its size: a size of 0 turns a false easting into 0 m and a
  // negative one flips it, and neither writes back as a text that reads.
  if (is_unit_node(node.keyword)) {
    if (const std::optional<double> factor = wkt_first_number(node.children);
        factor.has_value() && !(std::isfinite(*factor) && *factor > 0)) {
      return common::Err{OpError::invalid_crs("WKT unit size must be a finite number above 0 in " + node.keyword +
                                              ", found " + common::format_shortest(*factor))};
    }
  }
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const WktValue& v = node.children[i];
    auto not_a_number = [&](const std::string& found) -> engine::OpStatus {
      return common::Err{OpError::invalid_crs("WKT number expected in " + node.keyword + ", found " + found)};
    };
    if (const WktWord* word = std::get_if<WktWord>(&v); word != nullptr && numbers_only) {
      return not_a_number(word->text);
    }
    // The first child may be the node's quoted name; a quoted text after it stands where a number does.
    if (const WktText* text = std::get_if<WktText>(&v); text != nullptr && numbers_only && i > 0) {
      return not_a_number("\"" + text->text + "\"");
    }
    // Nesting is bounded by the tree builder, so the walk is too.
    if (const WktNode* child = std::get_if<WktNode>(&v)) MERIDRA_CHECK(wkt_check_numbers(*child));
  }
  return common::Unit{};
}

const WktNode* wkt_find_child(const WktChildren& children, std::initializer_list<std::string_view> names) {
  for (const WktValue& v : children) {
    const WktNode* node = std::get_if<WktNode>(&v);
    if (node == nullptr) continue;
    for (std::string_view name : names) {
      if (wkt_keyword_eq(node->keyword, name)) return node;
    }
  }
  return nullptr;
}

std::optional<std::string> wkt_first_text(const WktChildren& children) {
  for (const WktValue& v : children) {
    if (const WktText* t = std::get_if<WktText>(&v)) return t->text;
  }
  return std::nullopt;
}

std::optional<double> wkt_nth_number(const WktChildren& children, std::size_t n) {
  std::size_t seen = 0;
  for (const WktValue& v : children) {
    if (const WktNumber* number = std::get_if<WktNumber>(&v)) {
      if (++seen == n) return number->value;
    }
  }
  return std::nullopt;
}

std::optional<std::string> wkt_first_word(const WktChildren& children) {
  for (const WktValue& v : children) {
    if (const WktWord* w = std::get_if<WktWord>(&v)) return w->text;
  }
  return std::nullopt;
}

std::vector<const WktNode*> wkt_child_nodes(const WktChildren& children) {
  std::vector<const WktNode*> out;
  for (const WktValue& v : children) {
    if (const WktNode* node = std::get_if<WktNode>(&v)) out.push_back(node);
  }
  return out;
}

std::vector<double> wkt_child_numbers(const WktChildren& children) {
  std::vector<double> out;
  for (const WktValue& v : children) {
    if (const WktNumber* number = std::get_if<WktNumber>(&v)) out.push_back(number->value);
  }
  return out;
}

std::string wkt_name_or(const WktChildren& children, std::string_view fallback) {
  return wkt_first_text(children).value_or(std::string(fallback));
}

}  // namespace meridra::crs
