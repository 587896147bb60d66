#include "crs/wkt/wkt_tree.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "common/utf8.hpp"
#include "crs/wkt/wkt_lexemes.hpp"

namespace meridra::crs {

using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t eight_bytes(std::string_view text, std::size_t at) {
  std::uint64_t w = 0;
  std::memcpy(&w, text.data() + at, 8);
  return w;
}

// Whether no byte of the text is past ASCII, looked at eight bytes at a time.
bool all_ascii(std::string_view text) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) seen |= eight_bytes(text, i);
  for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & kHighBits) == 0;
}

// The characters that start in bytes [from, to): every byte but UTF-8's continuation bytes (10xxxxxx),
// eight bytes at a time (a continuation byte has its top bit set and the one below it clear).
std::size_t characters_in(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t count = 0;
  std::size_t i = from;
  for (; i + 8 <= to; i += 8) {
    const std::uint64_t w = eight_bytes(text, i);
    // One bit at the top of each continuation byte, gathered into the top byte by a multiplication (no
    // byte holds more than 8, so no sum carries into the next).
    const std::uint64_t continuations = (w & ~(w << 1) & kHighBits) >> 7;
    count += 8 - static_cast<std::size_t>((continuations * 0x0101010101010101ull) >> 56);
  }
  for (; i < to; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

std::string wkt_unquoted(std::string_view text, const WktToken& token) {
  const std::string_view written = wkt_token_text(text, token);
  if (!token.doubled_quotes) return std::string(written);
  std::string out;
  out.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    out.push_back(written[i]);
    // Within the token every quote is the first of a pair.
    if (written[i] == '"') ++i;
  }
  return out;
}

std::size_t wkt_character_at(std::string_view text, std::size_t byte) {
  return all_ascii(text.substr(0, byte)) ? byte : characters_in(text, 0, byte);
}

OpResult<std::vector<WktToken>> tokenize_wkt(std::string_view text) {
  std::vector<WktToken> tokens;
  MERIDRA_CHECK(tokenize_wkt_into(text, tokens));
  return tokens;
}

// Flattened: the list's growth and the scans are made part of the loop, which runs for every token.
[[gnu::flatten]] engine::OpStatus tokenize_wkt_into(std::string_view text, std::vector<WktToken>& tokens) {
  tokens.clear();
  // A token's place is kept in 32 bits.
  if (text.size() > UINT32_MAX) {
    return common::Err{OpError::invalid_crs("WKT: the text is " + std::to_string(text.size()) +
                                            " bytes long, more than a CRS text can be (4 GiB)")};
  }
  // A token takes about five characters of a usual text (a keyword, a bracket, a number, a comma).
  tokens.reserve(text.size() / 4);
  std::size_t i = 0;
  // A token is made in its place in the list, not made aside and moved in.
  auto add = [&](WktToken::Kind kind, std::size_t start) -> WktToken& {
    WktToken& t = tokens.emplace_back();
    t.kind = kind;
    t.at = static_cast<std::uint32_t>(start);
    return t;
  };
  // The brackets open so far, innermost last: each one's token and the commas at its level.
  struct Level {
    std::size_t open;
    std::size_t commas;
  };
  std::vector<Level> levels;
  // Room for the nesting of a usual text at once, not grown one level at a time.
  levels.reserve(16);
  auto place = [&](std::size_t byte) { return " at character " + std::to_string(wkt_character_at(text, byte)); };
  while (i < text.size()) {
    const std::size_t start = i;
    switch (wkt_byte_starts(text[i])) {
      case WktByte::Blanks:
        i = wkt_blanks_end(text, i);
        break;
      case WktByte::Quoted: {
        const WktQuotedRun run = wkt_quoted_run(text, i);
        if (!run.closed) {
          return wkt_structure_error("the quoted text that starts" + place(start) + " has no closing quote");
        }
        WktToken& t = add(WktToken::Kind::Quoted, start);
        t.doubled_quotes = run.doubled;
        t.length = static_cast<std::uint32_t>(run.length);
        i = run.end;
        break;
      }
      case WktByte::Open:
        levels.push_back({tokens.size(), 0});
        add(WktToken::Kind::Open, start);
        ++i;
        break;
      case WktByte::Close:
        if (!levels.empty()) {
          // No more values than the tokens between the brackets can make (a value and a comma each), so that
          // a run of commas asks for no room the values cannot fill.
          const Level level = levels.back();
          levels.pop_back();
          const std::size_t inside = tokens.size() - level.open - 1;
          const std::size_t values = inside == 0 ? 0 : std::min(level.commas + 1, (inside + 1) / 2);
          tokens[level.open].values = static_cast<std::uint32_t>(std::min<std::size_t>(values, UINT32_MAX));
        }
        add(WktToken::Kind::Close, start);
        ++i;
        break;
      case WktByte::Comma:
        if (!levels.empty()) ++levels.back().commas;
        add(WktToken::Kind::Comma, start);
        ++i;
        break;
      case WktByte::Word:
        i = wkt_word_end(text, i);
        add(WktToken::Kind::Word, start).length = static_cast<std::uint32_t>(i - start);
        break;
      case WktByte::Number: {
        // A bare date is a word of its own, as a bare keyword-like value is.
        if (const std::size_t date = wkt_datetime_length(text, i); date != 0) {
          i += date;
          add(WktToken::Kind::Word, start).length = static_cast<std::uint32_t>(date);
          break;
        }
        const WktNumberRun number = wkt_number_at(text, i);
        i = number.end;
        const std::string_view written = text.substr(start, i - start);
        const std::optional<double>& value = number.value;
        if (!value.has_value()) {
          return wkt_structure_error(common::quoted(written) + place(start) + " is not a number");
        }
        // Digits too large for a double would read as an infinity, which no WKT text can write back.
        if (std::isinf(*value)) {
          return common::Err{OpError::invalid_crs("WKT number out of range: " + std::string(written))};
        }
        add(WktToken::Kind::Number, start).number = *value;
        break;
      }
      case WktByte::Other: {
        const common::DecodedChar d = common::decode_utf8(text, i);
        return wkt_structure_error("unexpected character " + common::quoted(text.substr(i, d.length)) + place(start));
      }
    }
  }
  return common::Unit{};
}

namespace {

bool token_is(const WktParser& p, std::size_t at, WktToken::Kind kind) {
  return at < p.tokens.size() && p.tokens[at].kind == kind;
}

}  // namespace

bool wkt_keyword_eq_folded(std::string_view a, std::string_view b) noexcept {
  return common::equals_ignore_ascii_case(a, b);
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

common::Err<engine::OpError> wkt_structure_error(std::string what) {
  return common::Err{engine::OpError(engine::OpErrorKind::InvalidSyntax, "WKT: " + std::move(what))};
}

common::Err<engine::OpError> wkt_missing(std::string_view parent, std::string_view child) {
  return wkt_structure_error(std::string(parent) + " has no " + std::string(child));
}

std::string wkt_found_at(const WktParser& p, std::size_t at) {
  if (at >= p.tokens.size()) return "the end of the text";
  const WktToken& t = p.tokens[at];
  std::string what;
  switch (t.kind) {
    case WktToken::Kind::Word: what = wkt_token_text(p.text, t); break;
    case WktToken::Kind::Quoted: what = "a quoted text"; break;
    case WktToken::Kind::Number: what = "a number"; break;
    case WktToken::Kind::Open: what = "\"[\""; break;
    case WktToken::Kind::Close: what = "\"]\""; break;
    case WktToken::Kind::Comma: what = "\",\""; break;
  }
  return what + " at character " + std::to_string(wkt_character_at(p.text, t.at));
}

namespace {

// The node whose bracket is open while its children are read, for messages.
struct OpenNode {
  std::string_view keyword;
  std::size_t at;  // byte of the keyword
};

common::Err<OpError> error_in(const WktParser& p, const OpenNode& node, std::string_view expected) {
  const std::string where = std::string(node.keyword) + "[ (opened at character " +
                            std::to_string(wkt_character_at(p.text, node.at)) + ")";
  if (p.position >= p.tokens.size()) {
    return wkt_structure_error("the text ends inside " + where + ", before its \"]\"");
  }
  return wkt_structure_error("expected " + std::string(expected) + " in " + where + ", found " +
                             wkt_found_at(p, p.position));
}

engine::OpStatus parse_node_into(WktParser& p, WktNode& node);
engine::OpStatus check_numbers(const WktNode& node, bool deep);

// A node of one quoted text without doubled quotes (an ensemble's member, a scope, an area: most nodes of a
// long text), read at once into `node` where it is one and its depth is allowed; whether it was. Such a node
// keeps every rule of wkt_check_numbers (its one text is its name), and reads as parse_node_into reads it.
bool read_text_leaf(WktParser& p, WktNode& node) {
  if (!p.text_leaves_at_once || p.depth >= kWktMaxDepth || p.position + 3 >= p.tokens.size()) return false;
  const WktToken* t = p.tokens.data() + p.position;
  if (t[2].kind != WktToken::Kind::Quoted || t[2].doubled_quotes || t[3].kind != WktToken::Kind::Close) return false;
  node.keyword = wkt_token_text(p.text, t[0]);
  node.children.reserve(1, *p.arena);
  node.children.emplace_back<WktText>(*p.arena, wkt_token_text(p.text, t[2]));
  p.position += 4;
  return true;
}

// Reads the value at the parser's place onto the end of `children`, made there: a node's values are
// neither made aside nor moved, however deep the node lies.
engine::OpStatus parse_value_into(WktParser& p, const OpenNode& parent, WktChildren& children) {
  if (p.position >= p.tokens.size()) return error_in(p, parent, "a value");
  WktToken& t = p.tokens[p.position];
  switch (t.kind) {
    case WktToken::Kind::Number:
      ++p.position;
      children.emplace_back<WktNumber>(*p.arena, t.number);
      return common::Unit{};
    case WktToken::Kind::Quoted:
      ++p.position;
      children.emplace_back<WktText>(
          *p.arena, t.doubled_quotes ? std::string_view(p.unquoted.emplace_front(wkt_unquoted(p.text, t)))
                                     : wkt_token_text(p.text, t));
      return common::Unit{};
    case WktToken::Kind::Word:
      if (token_is(p, p.position + 1, WktToken::Kind::Open)) {
        // The parent's list is not touched while the child is read, so the child stays where it was made.
        WktNode& node = std::get<WktNode>(children.emplace_back<WktNode>(*p.arena));
        if (read_text_leaf(p, node)) return common::Unit{};
        return parse_node_into(p, node);
      }
      ++p.position;
      children.emplace_back<WktWord>(*p.arena, wkt_token_text(p.text, t));
      return common::Unit{};
    default:
      return error_in(p, parent, "a value");
  }
}

// Flattened, as the lexer is: this runs for every node, and its value list's growth and the value reader
// become part of it.
[[gnu::flatten]] engine::OpStatus parse_node_body(WktParser& p, WktNode& node) {
  if (!token_is(p, p.position, WktToken::Kind::Word)) {
    return wkt_structure_error("expected a keyword, found " + wkt_found_at(p, p.position));
  }
  if (!token_is(p, p.position + 1, WktToken::Kind::Open)) {
    return wkt_structure_error("expected \"[\" after " + std::string(wkt_token_text(p.text, p.tokens[p.position])) +
                               ", found " + wkt_found_at(p, p.position + 1));
  }
  node.keyword = wkt_token_text(p.text, p.tokens[p.position]);
  const OpenNode open{node.keyword, p.tokens[p.position].at};
  // Once the node's values are read, whether they keep wkt_check_numbers' rules.
  auto note_numbers = [&p, &node] {
    if (!p.numbers_in_doubt && wkt_node_breaks_number_rules(node)) p.numbers_in_doubt = true;
  };
  const std::size_t values = p.tokens[p.position + 1].values;
  p.position += 2;
  if (token_is(p, p.position, WktToken::Kind::Close)) {
    ++p.position;
    return common::Unit{};
  }
  // Room for the values the tokenizer counted; a bracket that never closes has no count, and then room for
  // four (most nodes hold a name and a few values) spares the vector its growth from one.
  node.children.reserve(values != 0 ? values : 4, *p.arena);
  for (;;) {
    MERIDRA_CHECK(parse_value_into(p, open, node.children));
    if (token_is(p, p.position, WktToken::Kind::Close)) {
      ++p.position;
      note_numbers();
      return common::Unit{};
    }
    if (!token_is(p, p.position, WktToken::Kind::Comma)) return error_in(p, open, "\",\" or \"]\"");
    ++p.position;
  }
}

engine::OpStatus parse_node_into(WktParser& p, WktNode& node) {
  if (p.depth >= kWktMaxDepth) {
    return wkt_structure_error("more than " + std::to_string(kWktMaxDepth) + " levels of brackets, at " +
                               wkt_found_at(p, p.position));
  }
  ++p.depth;
  engine::OpStatus read = parse_node_body(p, node);
  --p.depth;
  return read;
}

}  // namespace

OpResult<WktNode> parse_wkt_node(WktParser& parser) {
  WktNode node;
  MERIDRA_CHECK(parse_node_into(parser, node));
  return node;
}

OpResult<WktDocument> wkt_first_node(std::string_view text) {
  auto kept = std::make_unique<const std::string>(text);
  MERIDRA_TRY(std::vector<WktToken> tokens, tokenize_wkt(*kept));
  auto arena = std::make_unique<std::pmr::monotonic_buffer_resource>(wkt_value_room(tokens.size()));
  WktParser parser(tokens, *kept, *arena);
  MERIDRA_TRY(WktNode root, parse_wkt_node(parser));
  // The root is moved in whole, so that its values stay in the arena that moves with it.
  return WktDocument{std::move(kept), std::move(parser.unquoted), std::move(arena), std::move(root)};
}

namespace {

// What wkt_check_numbers asks of a node, by its keyword.
struct NumberRules {
  // Its values are numbers only (beside a quoted name first and nested nodes). A bare word or a later
  // quoted text there ("abc" as an inverse flattening, "inf" as a false easting) is no number: counted
  // past, it would leave the reader's default (a sphere, a zero) in its place.
  bool numbers_only = false;
  // Its first number is the size of a unit in its SI unit (metre, radian, second, or 1).
  bool unit = false;
};

// The keywords with rules, found by their length first: the check looks at every node of the text, and
// most keywords have a length no rule has or one or two rules of it.
NumberRules number_rules(std::string_view keyword) {
  // The keyword as the rule writes it (upper case, as texts write their keywords) is compared as it stands
  // first, a few word loads; where it differs, the first letters are told apart before the whole keyword is
  // compared folded.
  auto is = [keyword](std::string_view k) {
    return keyword == k ||
           (common::ascii_upper(keyword.front()) == k.front() && common::equals_ignore_ascii_case(keyword, k));
  };
  // The lengths of the keywords with rules, one bit each: most nodes have none of them.
  constexpr std::uint32_t kRuleLengths = (1u << 4) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 10) |
                                         (1u << 13) | (1u << 14) | (1u << 16);
  if (keyword.size() > 16 || ((kRuleLengths >> keyword.size()) & 1) == 0) return {};
  switch (keyword.size()) {
    case 4:
      if (is("UNIT")) return {true, true};
      return {is("BBOX"), false};
    case 6: return {is("PRIMEM"), false};
    case 7: return {is("TOWGS84"), false};
    case 8:
      if (is("TIMEUNIT")) return {false, true};
      return {is("SPHEROID"), false};
    case 9:
      if (is("ANGLEUNIT") || is("SCALEUNIT")) return {true, true};
      return {is("ELLIPSOID") || is("PARAMETER"), false};
    case 10: {
      const bool length_unit = is("LENGTHUNIT");
      return {length_unit, length_unit};
    }
    case 13: return {is("PRIMEMERIDIAN"), false};
    case 14: return {false, is("PARAMETRICUNIT")};
    case 16: return {is("ENSEMBLEACCURACY"), false};
    default: return {};
  }
}

// The refusal of a word or quoted text where a number belongs. Out of line: the tree builder, which checks
// each node as it closes, makes it only for a text that breaks the rule.
[[gnu::noinline]] engine::OpStatus number_expected(std::string_view keyword, std::string_view found, bool quoted) {
  const std::string shown = quoted ? "\"" + std::string(found) + "\"" : std::string(found);
  return common::Err{OpError::invalid_crs("WKT number expected in " + std::string(keyword) + ", found " + shown)};
}

// The checks of wkt_check_numbers, on the nodes under the node too when `deep`.
engine::OpStatus check_numbers(const WktNode& node, bool deep) {
  const NumberRules rules = number_rules(node.keyword);
  const bool numbers_only = rules.numbers_only;
  // Every value in the unit is multiplied by its size: a size of 0 turns a false easting into 0 m and a
  // negative one flips it, and neither writes back as a text that reads.
  if (rules.unit) {
    if (const std::optional<double> factor = wkt_first_number(node.children);
        factor.has_value() && !(std::isfinite(*factor) && *factor > 0)) {
      return common::Err{OpError::invalid_crs("WKT unit size must be a finite number above 0 in " +
                                              std::string(node.keyword) + ", found " +
                                              common::format_shortest(*factor))};
    }
  }
  if (!numbers_only && !deep) return common::Unit{};
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const WktValue& v = node.children[i];
    if (const WktWord* word = std::get_if<WktWord>(&v); word != nullptr && numbers_only) {
      return number_expected(node.keyword, word->text, false);
    }
    // The first child may be the node's quoted name; a quoted text after it stands where a number does.
    if (const WktText* text = std::get_if<WktText>(&v); text != nullptr && numbers_only && i > 0) {
      return number_expected(node.keyword, text->text, true);
    }
    // Nesting is bounded by the tree builder, so the walk is too.
    if (const WktNode* child = std::get_if<WktNode>(&v); child != nullptr && deep) {
      MERIDRA_CHECK(check_numbers(*child, true));
    }
  }
  return common::Unit{};
}

}  // namespace

engine::OpStatus wkt_check_numbers(const WktNode& node) { return check_numbers(node, true); }

bool wkt_node_breaks_number_rules(const WktNode& node) { return !check_numbers(node, false).ok(); }

std::optional<std::string_view> wkt_first_text_view(const WktChildren& children) {
  for (const WktValue& v : children) {
    if (const WktText* t = std::get_if<WktText>(&v)) return t->text;
  }
  return std::nullopt;
}

std::optional<std::string> wkt_first_text(const WktChildren& children) {
  if (const std::optional<std::string_view> text = wkt_first_text_view(children)) return std::string(*text);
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
    if (const WktWord* w = std::get_if<WktWord>(&v)) return std::string(w->text);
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
  return std::string(wkt_name_view_or(children, fallback));
}

std::string_view wkt_name_view_or(const WktChildren& children, std::string_view fallback) {
  for (const WktValue& v : children) {
    if (const WktText* t = std::get_if<WktText>(&v)) return t->text;
  }
  return fallback;
}

}  // namespace meridra::crs
