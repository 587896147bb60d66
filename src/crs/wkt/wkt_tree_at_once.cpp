#include "crs/wkt/wkt_tree_at_once.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crs/wkt/wkt_lexemes.hpp"

namespace meridra::crs {

namespace {

// The values of the nodes whose brackets are open, innermost last: a node's values are gathered here and
// copied into room of just their size when its bracket closes. Kept from reading to reading (its room is
// given back past some size).
thread_local std::vector<WktValue> open_values;
constexpr std::size_t kKeptOpenValues = 4096;

// One reading: `failed` as soon as the text is not one the reading takes; what it read is then dropped.
class AtOnce {
 public:
  AtOnce(WktParser& parser, std::vector<WktValue>& values)
      : p_(parser), text_(parser.text), values_(values) {}

  // The root node: a keyword, its bracket, its values, and blanks to the end of the text.
  bool root(WktNode& out) {
    at_ = wkt_blanks_end(text_, 0);
    if (at_ >= text_.size() || wkt_byte_starts(text_[at_]) != WktByte::Word) return false;
    const std::size_t start = at_;
    at_ = wkt_word_end(text_, at_);
    const std::string_view keyword = text_.substr(start, at_ - start);
    at_ = wkt_blanks_end(text_, at_);
    if (!next_is(WktByte::Open)) return false;
    ++at_;
    values_.emplace_back(std::in_place_type<WktNode>, WktNode{keyword, {}});
    if (!node_after_bracket(0)) return false;
    if (wkt_blanks_end(text_, at_) != text_.size()) return false;
    out = *std::get_if<WktNode>(&values_[0]);
    return true;
  }

 private:
  // The quoted text at `at` of `length` bytes between its quotes, with each doubled quote made one.
  std::string collapsed(std::size_t at, std::size_t length) const {
    WktToken token;
    token.kind = WktToken::Kind::Quoted;
    token.doubled_quotes = true;
    token.at = static_cast<std::uint32_t>(at);
    token.length = static_cast<std::uint32_t>(length);
    return wkt_unquoted(text_, token);
  }

  bool next_is(WktByte kind) const { return at_ < text_.size() && wkt_byte_starts(text_[at_]) == kind; }

  // The values of the node at `slot` of the open values, from just past its opening bracket to just past
  // its closing one, checked as parse_wkt_node checks a node.
  bool node_after_bracket(std::size_t slot) {
    if (depth_ >= kWktMaxDepth) return false;
    ++depth_;
    const std::size_t first = values_.size();
    // Whether the node holds a value that may break a rule of wkt_check_numbers: a word, a quoted text after
    // its first value (where a node's values are numbers only), a first number not above 0 (where it is a
    // unit's size). A node without one keeps every rule, whatever its keyword.
    bool may_break_rules = false;
    bool number_seen = false;
    at_ = wkt_blanks_end(text_, at_);
    if (next_is(WktByte::Close)) {
      ++at_;
      --depth_;
      return true;
    }
    for (;;) {
      if (at_ >= text_.size()) return false;
      switch (wkt_byte_starts(text_[at_])) {
        case WktByte::Quoted: {
          const WktQuotedRun run = wkt_quoted_run(text_, at_);
          if (!run.closed) return false;
          std::string_view inside = text_.substr(at_ + 1, run.length);
          if (run.doubled) inside = p_.unquoted.emplace_front(collapsed(at_, run.length));
          values_.emplace_back(std::in_place_type<WktText>, inside);
          may_break_rules |= values_.size() > first + 1;
          at_ = run.end;
          break;
        }
        case WktByte::Word: {
          const std::size_t start = at_;
          at_ = wkt_word_end(text_, at_);
          if (!word_or_node(text_.substr(start, at_ - start), may_break_rules)) return false;
          break;
        }
        case WktByte::Number: {
          const std::size_t start = at_;
          // A bare date is a word, as the lexer reads it.
          if (const std::size_t date = wkt_datetime_length(text_, at_); date != 0) {
            at_ += date;
            if (!word_or_node(text_.substr(start, date), may_break_rules)) return false;
            break;
          }
          const WktNumberRun number = wkt_number_at(text_, start);
          if (!number.value.has_value() || std::isinf(*number.value)) return false;
          at_ = number.end;
          values_.emplace_back(std::in_place_type<WktNumber>, *number.value);
          may_break_rules |= !number_seen && !(*number.value > 0);
          number_seen = true;
          break;
        }
        default:
          return false;
      }
      at_ = wkt_blanks_end(text_, at_);
      if (at_ >= text_.size()) return false;
      const WktByte next = wkt_byte_starts(text_[at_]);
      ++at_;
      if (next == WktByte::Close) break;
      if (next != WktByte::Comma) return false;
      at_ = wkt_blanks_end(text_, at_);
    }
    WktNode& node = *std::get_if<WktNode>(&values_[slot]);
    node.children.assign(values_.data() + first, values_.size() - first, *p_.arena);
    values_.resize(first);
    if (may_break_rules && !p_.numbers_in_doubt && wkt_node_breaks_number_rules(node)) p_.numbers_in_doubt = true;
    --depth_;
    return true;
  }

  // A word read (`at_` just past it): a node where a bracket follows it, else a bare word.
  bool word_or_node(std::string_view word, bool& may_break_rules) {
    const std::size_t after = at_;
    at_ = wkt_blanks_end(text_, at_);
    if (next_is(WktByte::Open)) {
      ++at_;
      const std::size_t slot = values_.size();
      values_.emplace_back(std::in_place_type<WktNode>, WktNode{word, {}});
      return node_after_bracket(slot);
    }
    at_ = after;
    values_.emplace_back(std::in_place_type<WktWord>, word);
    may_break_rules = true;
    return true;
  }

  WktParser& p_;
  const std::string_view text_;
  std::vector<WktValue>& values_;
  std::size_t at_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace

std::optional<WktNode> read_wkt_tree_at_once(WktParser& parser) {
  // A text of 2^32 bytes or more is the lexer's to refuse.
  if (parser.text.size() > UINT32_MAX) return std::nullopt;
  std::vector<WktValue>& values = open_values;
  values.clear();
  const bool in_doubt = parser.numbers_in_doubt;
  const auto unquoted_before = parser.unquoted.begin();
  WktNode root;
  const bool read = AtOnce(parser, values).root(root);
  values.clear();
  if (values.capacity() > kKeptOpenValues) std::vector<WktValue>().swap(values);
  if (read) return root;
  while (parser.unquoted.begin() != unquoted_before) parser.unquoted.pop_front();
  parser.numbers_in_doubt = in_doubt;
  return std::nullopt;
}

}  // namespace meridra::crs
