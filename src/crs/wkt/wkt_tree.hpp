// The front of the WKT reader: the lexer and the tree builder shared by WKT1 and WKT2 (a keyword, an
// opening bracket, comma-separated children, a closing bracket), and the queries the element readers run
// over a node's children. Nesting is bounded so that no input can exhaust the stack. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <forward_list>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/ascii_case.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// A token owns nothing and holds no view: its text is found in the text read by its place and length
// (wkt_token_text). Sixteen bytes, so that the list of a long text (an ensemble lists some sixty members, five
// tokens each) is a few kilobytes to write and read back, not tens.
struct WktToken {
  enum class Kind : std::uint8_t { Word, Open, Close, Quoted, Number, Comma };
  Kind kind = Kind::Word;
  // Quoted: whether the text holds doubled quotes, each of which stands for one.
  bool doubled_quotes = false;
  // Where the token starts, in bytes from the start of the text (messages count characters:
  // wkt_character_at). The lexer refuses a text of 2^32 bytes or more.
  std::uint32_t at = 0;
  union {
    // Word: its length in bytes; Quoted: the length of the bytes between its quotes.
    std::uint32_t length = 0;
    // Open: how many values the node holds, when its bracket closes (the commas at its level, plus one, at
    // most 2^32 - 1); the tree builder makes room for that many at once.
    std::uint32_t values;
    // Number: its value.
    double number;
  };
};
static_assert(sizeof(WktToken) == 16);

// A word as written, or the bytes between a quoted text's quotes as written: a view of `text`, the text
// the token was read from.
inline std::string_view wkt_token_text(std::string_view text, const WktToken& token) {
  return text.substr(token.kind == WktToken::Kind::Quoted ? token.at + 1 : token.at, token.length);
}
// A quoted token's text with its doubled quotes collapsed.
std::string wkt_unquoted(std::string_view text, const WktToken& token);
// The characters (not bytes) of the text before the byte: every byte but UTF-8's continuation bytes.
std::size_t wkt_character_at(std::string_view text, std::size_t byte);

// The tree's words and texts view the text read (a quoted text with doubled quotes views its collapsed
// copy, which the reading keeps: WktParser::unquoted): a tree is valid while they are, and its reading
// copies no name and no keyword.
struct WktNode;
struct WktText {
  std::string_view text;
};
struct WktNumber {
  double value = 0;
};
struct WktWord {
  std::string_view text;
};
using WktValue = std::variant<WktNode, WktText, WktNumber, WktWord>;

// A node's values: a view of room in the arena of the reading that made them (WktParser::arena), which
// hands out room with a pointer bump and takes none back until the tree goes. A reading frees nothing node
// by node, and takes no room at all where the arena's is kept from reading to reading; a value is forty
// bytes, so that the values of a long text (an ensemble of sixty members) stay few kilobytes. Copies view
// the same values. Only the tree builder adds values, in the room it made for them.
class WktChildren {
 public:
  WktChildren() = default;
  const WktValue* begin() const noexcept { return data_; }
  const WktValue* end() const noexcept;
  const WktValue* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // requires: i < size() (front: not empty).
  const WktValue& operator[](std::size_t i) const noexcept;
  const WktValue& front() const noexcept { return (*this)[0]; }

  // The tree builder's: room for `count` values in all, taken from `arena` (the values there move over).
  void reserve(std::size_t count, std::pmr::memory_resource& arena);
  // A value made at the end, in room taken from `arena` where the room made is full.
  template <typename Alternative, typename... Args>
  WktValue& emplace_back(std::pmr::memory_resource& arena, Args&&... args);
  // The tree builder's: the `count` values at `values` copied into room of just their size taken from
  // `arena`, in place of any held.
  void assign(const WktValue* values, std::size_t count, std::pmr::memory_resource& arena);
  // The tree builder's: the `count` values at `values`, in room it took from the arena, held where they
  // are, in place of any held.
  void hold(WktValue* values, std::size_t count) noexcept {
    data_ = values;
    size_ = capacity_ = static_cast<std::uint32_t>(count);
  }

 private:
  WktValue* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

struct WktNode {
  std::string_view keyword;  // as written
  WktChildren children;
};
static_assert(sizeof(WktValue) == 40);
static_assert(std::is_trivially_destructible_v<WktValue>);

inline const WktValue* WktChildren::end() const noexcept { return data_ + size_; }
inline const WktValue& WktChildren::operator[](std::size_t i) const noexcept { return data_[i]; }

inline void WktChildren::reserve(std::size_t count, std::pmr::memory_resource& arena) {
  if (count <= capacity_) return;
  // A node holds fewer values than its text has bytes, which the lexer keeps below 2^32.
  auto* room = static_cast<WktValue*>(arena.allocate(count * sizeof(WktValue), alignof(WktValue)));
  for (std::uint32_t i = 0; i < size_; ++i) std::construct_at(room + i, std::move(data_[i]));
  data_ = room;
  capacity_ = static_cast<std::uint32_t>(count);
}

inline void WktChildren::assign(const WktValue* values, std::size_t count, std::pmr::memory_resource& arena) {
  static_assert(std::is_trivially_copyable_v<WktValue>);
  size_ = 0;
  capacity_ = 0;
  data_ = nullptr;
  if (count == 0) return;
  data_ = static_cast<WktValue*>(arena.allocate(count * sizeof(WktValue), alignof(WktValue)));
  std::memcpy(static_cast<void*>(data_), values, count * sizeof(WktValue));
  size_ = capacity_ = static_cast<std::uint32_t>(count);
}

template <typename Alternative, typename... Args>
WktValue& WktChildren::emplace_back(std::pmr::memory_resource& arena, Args&&... args) {
  if (size_ == capacity_) reserve(capacity_ == 0 ? 4 : 2 * static_cast<std::size_t>(capacity_), arena);
  WktValue* made = std::construct_at(data_ + size_, std::in_place_type<Alternative>, std::forward<Args>(args)...);
  ++size_;
  return *made;
}

// The most node levels a text may nest (the root counts as the first).
inline constexpr std::size_t kWktMaxDepth = 64;

// The tree builder over the tokens of a text; the text is there for the places its messages name. The
// trees it builds view the text and its `unquoted` texts and hold their values in the `arena`: none of
// them may go before the trees.
struct WktParser {
  WktParser(std::vector<WktToken>& read, std::string_view of, std::pmr::memory_resource& room)
      : tokens(read), text(of), arena(&room) {}
  std::vector<WktToken>& tokens;
  std::string_view text;
  std::size_t position = 0;
  std::size_t depth = 0;
  // The quoted texts with doubled quotes, collapsed (a list, so that each stays where it is; empty, it
  // takes no room).
  std::forward_list<std::string> unquoted;
  std::pmr::memory_resource* arena;
  // Whether some node read breaks a rule of wkt_check_numbers (each node is checked as its bracket
  // closes); while none does, the check's walk of the tree finds nothing.
  bool numbers_in_doubt = false;
  // Whether a node of one quoted text (an ensemble's member, a scope) is read at once rather than as any
  // node is; the tree and any failure are the same either way, which the tests hold the two to.
  bool text_leaves_at_once = true;
};

// The bytes of room for the values that so many tokens can make (a value and a comma each).
inline std::size_t wkt_value_room(std::size_t tokens) { return (tokens / 2 + 8) * sizeof(WktValue); }

// A text read into a tree apart from the reading of a CRS, with what the tree views.
struct WktDocument {
  // Held apart, so that a document moves without moving what its nodes view (a list's texts stay where
  // they are when it moves).
  std::unique_ptr<const std::string> text;
  std::forward_list<std::string> unquoted;
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena;
  WktNode root;
};

// The failure of the WKT reader's syntax and structure checks: kind InvalidSyntax, whose message says that
// the text was read as WKT and names what is wrong: the keyword, and for syntax the place (in characters
// from the start of the text).
// Refusals are the rare way out of a reading: made out of line, so that the code of a reading that succeeds
// stays compact, and what a caller builds for the message goes with them.
[[gnu::cold]] common::Err<engine::OpError> wkt_structure_error(std::string what);
// "{parent} has no {child}": an element the CRS cannot do without.
[[gnu::cold]] common::Err<engine::OpError> wkt_missing(std::string_view parent, std::string_view child);

// Every failure is kind InvalidSyntax naming the character and its place, except digits too large for a
// double: kind InvalidCrs naming them. The tokens view the text.
engine::OpResult<std::vector<WktToken>> tokenize_wkt(std::string_view text);
// The same into `tokens`, which is cleared first (its room is kept): on failure it holds the tokens before
// the fault.
engine::OpStatus tokenize_wkt_into(std::string_view text, std::vector<WktToken>& tokens);
// `position` at the node's keyword; on success it is just past the closing bracket. A failure names the
// node whose bracket is open and the token found where another belongs.
engine::OpResult<WktNode> parse_wkt_node(WktParser& parser);
// The node a text begins with (what follows it is not looked at): tokenize_wkt, then parse_wkt_node.
engine::OpResult<WktDocument> wkt_first_node(std::string_view text);

// What a message calls the token at `at` ("a quoted text at character 12", "the end of the text").
std::string wkt_found_at(const WktParser& parser, std::size_t at);

// The folded comparison of two keywords of one length whose bytes differ (out of line: rarely needed).
bool wkt_keyword_eq_folded(std::string_view a, std::string_view b) noexcept;
// Same length and equal bytes after folding ASCII A-Z to a-z.
inline bool wkt_keyword_eq(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  // Keywords of one length mostly differ in their first letter (PARAMETER and AUTHORITY, UNIT and AXIS): two
  // whose first bytes differ even with ASCII case set aside (bit 0x20) are told apart without a comparison.
  if (!a.empty() && (a[0] | 0x20) != (b[0] | 0x20)) return false;
  // Keywords are written in capitals as a rule, as they are asked for: the bytes are compared as they stand
  // first, at once, and folded only where they differ.
  return a == b || wkt_keyword_eq_folded(a, b);
}

// Kind InvalidCrs naming the node and the value when a node whose values are numbers (ellipsoid, prime meridian,
// shift, parameter, unit, bounding box, ensemble accuracy) holds a bare word, or a quoted text other than
// its first child (the name), at any depth under `node`.
engine::OpStatus wkt_check_numbers(const WktNode& node);
// Whether the node itself, not looking at the nodes under it, breaks a rule of wkt_check_numbers.
bool wkt_node_breaks_number_rules(const WktNode& node);

// The first node child whose keyword is one of the names; later matches are never looked at. One function
// for every search of a reading, rather than a copy of its comparisons at each.
const WktNode* wkt_find_child(const WktChildren& children, std::initializer_list<std::string_view> names);
std::optional<std::string> wkt_first_text(const WktChildren& children);
// The same as it stands in the tree (a view of what the tree views).
std::optional<std::string_view> wkt_first_text_view(const WktChildren& children);
// The n-th (1-based) number child, counting numbers only.
std::optional<double> wkt_nth_number(const WktChildren& children, std::size_t n);
inline std::optional<double> wkt_first_number(const WktChildren& children) { return wkt_nth_number(children, 1); }
std::optional<std::string> wkt_first_word(const WktChildren& children);
std::vector<const WktNode*> wkt_child_nodes(const WktChildren& children);

// The node children whose keyword is `keyword` (wkt_keyword_eq), in order, as a range of pointers that
// looks at the children where they are: a loop over a node's PARAMETERs or AXISes makes no list.
class WktChildrenNamed {
 public:
  class Iterator {
   public:
    Iterator(const WktValue* at, const WktValue* end, std::string_view keyword)
        : at_(at), end_(end), keyword_(keyword) {
      settle();
    }
    const WktNode* operator*() const { return std::get_if<WktNode>(at_); }
    Iterator& operator++() {
      ++at_;
      settle();
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    // On the next child that is a node of the keyword, or the end.
    void settle() {
      for (; at_ != end_; ++at_) {
        const WktNode* node = std::get_if<WktNode>(at_);
        if (node != nullptr && wkt_keyword_eq(node->keyword, keyword_)) return;
      }
    }
    const WktValue* at_;
    const WktValue* end_;
    std::string_view keyword_;
  };
  WktChildrenNamed(const WktChildren& children, std::string_view keyword)
      : begin_(children.data()), end_(children.data() + children.size()), keyword_(keyword) {}
  Iterator begin() const { return Iterator(begin_, end_, keyword_); }
  Iterator end() const { return Iterator(end_, end_, keyword_); }

 private:
  const WktValue* begin_;
  const WktValue* end_;
  std::string_view keyword_;
};
inline WktChildrenNamed wkt_children_named(const WktChildren& children, std::string_view keyword) {
  return WktChildrenNamed(children, keyword);
}
std::vector<double> wkt_child_numbers(const WktChildren& children);
// The node's name: its first text, or the fallback.
std::string wkt_name_or(const WktChildren& children, std::string_view fallback);
// The same, viewing the tree (or the fallback): valid while they are.
std::string_view wkt_name_view_or(const WktChildren& children, std::string_view fallback);

}  // namespace meridra::crs
