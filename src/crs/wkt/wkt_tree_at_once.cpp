#include "crs/wkt/wkt_tree_at_once.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "crs/wkt/wkt_lexemes.hpp"

namespace meridra::crs {

namespace {

// The values of the nodes whose brackets are open, innermost last: a node's values are gathered here and
// copied into the tree's room when its bracket closes. Kept from reading to reading (its room is given back
// past some size). Values are trivially copied and destroyed, so the room is raw.
struct OpenValues {
  OpenValues() = default;
  OpenValues(const OpenValues&) = delete;
  OpenValues& operator=(const OpenValues&) = delete;
  ~OpenValues() { release(); }
  void release() {
    if (data != nullptr) std::allocator<WktValue>().deallocate(data, capacity);
    data = nullptr;
    capacity = 0;
  }
  // Twice the room, the first `held` values moved over.
  void grow(std::size_t held) {
    const std::size_t larger = 2 * capacity;
    WktValue* const room = std::allocator<WktValue>().allocate(larger);
    std::memcpy(static_cast<void*>(room), data, held * sizeof(WktValue));
    release();
    data = room;
    capacity = larger;
  }
  WktValue* data = nullptr;
  std::size_t capacity = 0;
};
thread_local OpenValues open_values;
constexpr std::size_t kKeptOpenValues = 4096;
// The room first made: an ensemble's sixty members and the nodes above them fit in it.
constexpr std::size_t kFirstOpenValues = 256;

// The room of the tree's values, taken from the reading's arena some nodes' values at a time rather than
// node by node: a node holds a few values, whose copy costs less than the arena's call. It is taken about a
// quarter of what the tree of a usual text holds at a time, as the text's length tells (the arena is made
// for the values of a text of its length), so that a short text takes no more room than its own.
class TreeRoom {
 public:
  TreeRoom(std::pmr::memory_resource& arena, std::size_t text_size)
      : arena_(arena), step_(std::clamp<std::size_t>(text_size / 64, 4, 128)) {}

  // The `count` values at `values` (at least one) copied into the tree's room.
  WktValue* copy(const WktValue* values, std::size_t count) {
    if (static_cast<std::size_t>(end_ - free_) < count) {
      const std::size_t room = std::max(count, step_);
      free_ = static_cast<WktValue*>(arena_.allocate(room * sizeof(WktValue), alignof(WktValue)));
      end_ = free_ + room;
    }
    WktValue* const copied = free_;
    free_ += count;
    // Value by value: most nodes hold one to four, fewer than a call to copy them would cost.
    for (std::size_t k = 0; k < count; ++k) std::memcpy(static_cast<void*>(copied + k), values + k, sizeof(WktValue));
    return copied;
  }

 private:
  std::pmr::memory_resource& arena_;
  const std::size_t step_;
  WktValue* free_ = nullptr;
  WktValue* end_ = nullptr;
};

// A node open: where its own value stands among the open values, and what its values so far tell of the
// rules of wkt_check_numbers. A node may break one where it holds a word, a quoted text after its first
// value (where a node's values are numbers only), or a first number not above 0 (where it is a unit's
// size); a node without one keeps every rule, whatever its keyword.
struct Level {
  std::uint32_t slot;
  bool may_break_rules;
  bool number_seen;
};

// The quoted text at `at` of `length` bytes between its quotes, with each doubled quote made one.
std::string collapsed(std::string_view text, std::size_t at, std::size_t length) {
  WktToken token;
  token.kind = WktToken::Kind::Quoted;
  token.doubled_quotes = true;
  token.at = static_cast<std::uint32_t>(at);
  token.length = static_cast<std::uint32_t>(length);
  return wkt_unquoted(text, token);
}

// The reading of the root node: a keyword, its bracket, its values, and blanks to the end of the text. It
// stops at the first byte it does not take (false; what it read is then dropped). The nodes open are kept
// in a list of their own rather than on the call stack, so that a node costs no call, and the reading's
// places are its own locals, which no store of a value can touch.
bool read_root(WktParser& parser, OpenValues& room, WktNode& out) {
  const std::string_view text = parser.text;
  const std::size_t size = text.size();
  if (room.data == nullptr) {
    room.data = std::allocator<WktValue>().allocate(kFirstOpenValues);
    room.capacity = kFirstOpenValues;
  }
  WktValue* base = room.data;
  WktValue* top = base;
  WktValue* limit = base + room.capacity;
  Level levels[kWktMaxDepth];
  std::size_t depth = 0;
  TreeRoom tree(*parser.arena, size);
  std::size_t at = 0;
  // Whether a value comes next (else a comma or a closing bracket does).
  bool value_next = false;

  // Each step below is made inline: one called apart would keep the reading's places in memory rather than
  // in registers.
  auto kind_at = [&]() __attribute__((always_inline)) {
    return at < size ? wkt_byte_starts(text[at]) : WktByte::Other;
  };
  // Most values and brackets follow one another at once: blanks stand after a comma, where a text written
  // over lines puts its newline and indentation.
  auto skip_blanks = [&]() __attribute__((always_inline)) {
    if (at < size && wkt_byte_starts(text[at]) == WktByte::Blanks) at = wkt_blanks_end(text, at);
  };
  // A value made at the top of the open values (made there, not made aside and copied).
  auto top_room = [&]() __attribute__((always_inline)) {
    if (top == limit) {
      const std::size_t held = static_cast<std::size_t>(top - base);
      room.grow(held);
      base = room.data;
      top = base + held;
      limit = base + room.capacity;
    }
    return top++;
  };
  // The innermost node open, its values moved into the tree's room; checked as parse_wkt_node checks a
  // node.
  auto close = [&]() __attribute__((always_inline)) {
    const Level level = levels[--depth];
    WktValue* const value = base + level.slot;
    WktNode& node = *std::get_if<WktNode>(value);
    const std::size_t count = static_cast<std::size_t>(top - (value + 1));
    node.children.hold(count == 0 ? nullptr : tree.copy(value + 1, count), count);
    top = value + 1;
    if (level.may_break_rules && !parser.numbers_in_doubt && wkt_node_breaks_number_rules(node)) {
      parser.numbers_in_doubt = true;
    }
  };
  // The node of `keyword`, `at` on its opening bracket: opened, `at` past the bracket and its blanks, and
  // closed at once where it holds no value.
  auto open = [&](std::string_view keyword) __attribute__((always_inline)) {
    if (depth >= kWktMaxDepth) return false;
    levels[depth++] = Level{static_cast<std::uint32_t>(top - base), false, false};
    std::construct_at(top_room(), std::in_place_type<WktNode>, WktNode{keyword, {}});
    ++at;
    skip_blanks();
    value_next = kind_at() != WktByte::Close;
    if (!value_next) {
      ++at;
      close();
    }
    return true;
  };
  // A word read (`at` just past it): a node where a bracket follows it, else a bare word.
  auto word_or_node = [&](std::string_view word) __attribute__((always_inline)) {
    const std::size_t after = at;
    skip_blanks();
    if (kind_at() == WktByte::Open) return open(word);
    at = after;
    std::construct_at(top_room(), std::in_place_type<WktWord>, word);
    levels[depth - 1].may_break_rules = true;
    return true;
  };

  skip_blanks();
  if (kind_at() != WktByte::Word) return false;
  const std::size_t keyword_at = at;
  at = wkt_word_end(text, at);
  const std::string_view keyword(text.data() + keyword_at, at - keyword_at);
  skip_blanks();
  if (kind_at() != WktByte::Open || !open(keyword)) return false;
  while (depth != 0) {
    if (value_next) {
      value_next = false;
      if (at >= size) return false;
      const std::size_t start = at;
      Level& level = levels[depth - 1];
      switch (wkt_byte_starts(text[at])) {
        case WktByte::Quoted: {
          const WktQuotedRun run = wkt_quoted_run(text, at);
          if (!run.closed) return false;
          std::string_view inside(text.data() + at + 1, run.length);
          if (run.doubled) inside = parser.unquoted.emplace_front(collapsed(text, at, run.length));
          level.may_break_rules |= top != base + level.slot + 1;
          std::construct_at(top_room(), std::in_place_type<WktText>, inside);
          at = run.end;
          break;
        }
        case WktByte::Word:
          at = wkt_word_end(text, at);
          if (!word_or_node(std::string_view(text.data() + start, at - start))) return false;
          break;
        case WktByte::Number: {
          // A bare date is a word, as the lexer reads it: four digits and a hyphen are looked for first.
          if (size - at > 5 && text[at + 4] == '-') {
            if (const std::size_t date = wkt_datetime_length(text, at); date != 0) {
              at += date;
              if (!word_or_node(std::string_view(text.data() + start, date))) return false;
              break;
            }
          }
          const WktNumberRun number = wkt_number_at(text, at);
          if (!number.value.has_value() || std::isinf(*number.value)) return false;
          at = number.end;
          std::construct_at(top_room(), std::in_place_type<WktNumber>, *number.value);
          level.may_break_rules |= !level.number_seen && !(*number.value > 0);
          level.number_seen = true;
          break;
        }
        default:
          return false;
      }
      if (value_next) continue;
    }
    // Past a value: a comma and the next value, or the node's closing bracket.
    skip_blanks();
    const WktByte next = kind_at();
    ++at;
    if (next == WktByte::Comma) {
      skip_blanks();
      value_next = true;
    } else if (next == WktByte::Close) {
      close();
    } else {
      return false;
    }
  }
  skip_blanks();
  if (at != size) return false;
  out = *std::get_if<WktNode>(base);
  return true;
}

}  // namespace

std::optional<WktNode> read_wkt_tree_at_once(WktParser& parser) {
  // A text of 2^32 bytes or more is the lexer's to refuse.
  if (parser.text.size() > UINT32_MAX) return std::nullopt;
  OpenValues& room = open_values;
  const bool in_doubt = parser.numbers_in_doubt;
  const auto unquoted_before = parser.unquoted.begin();
  WktNode root;
  const bool read = read_root(parser, room, root);
  if (room.capacity > kKeptOpenValues) room.release();
  if (read) return root;
  while (parser.unquoted.begin() != unquoted_before) parser.unquoted.pop_front();
  parser.numbers_in_doubt = in_doubt;
  return std::nullopt;
}

}  // namespace meridra::crs
