/*
 * Parses JSON path text into a list of steps, and turns SQL argument values into such paths. The
 * reader scans once from left to right: each step parser appends one element and returns the index
 * where the next step starts. Keys are views into the scanned text, so that text must outlive the
 * path. Only a key made from a float has storage inside the path itself.
 */
#include "sql/core/json/path.hpp"

#include <limits>

#include "common/numbers.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/core/types/debug_text.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

class PathReader {
 public:
  explicit PathReader(std::string_view text) : t_(text), n_(text.size()) {}

  EngineResult<JsonPath> read() {
    JsonPath path;
    // An upper bound on the element count: the shortest step takes two characters, a dot and a
    // one-character key. "$.a.b" has five characters and gives (5 + 1) / 2 = 3 elements, so the
    // vector does not reallocate.
    path.elements.reserve((n_ + 1) / 2);
    if (n_ == 0 || t_[0] != '$') return Err{bad()};
    path.elements.push_back(PathElement::root());
    std::size_t i = 1;
    while (i < n_) {
      // After the root, a closed quoted key or a bracket: a new step or nothing.
      if (t_[i] == '[') {
        MERIDRA_TRY(i, bracket(path, i));
      } else if (t_[i] == '.') {
        MERIDRA_TRY(i, key(path, i + 1));
      } else {
        return Err{bad()};
      }
    }
    return path;
  }

 private:
  EngineError bad() const { return EngineError::parse("Bad json path: " + std::string(t_)); }

  // A key starting at `start`; returns where the next step begins.
  EngineResult<std::size_t> key(JsonPath& path, std::size_t start) {
    if (start < n_ && t_[start] == '"') {
      // A backslash skips the character after it, so an escaped quote does not close the key. The
      // skip may land past the end, which the bounds test below treats as an unclosed key.
      std::size_t j = start + 1;
      while (j < n_ && t_[j] != '"') j += t_[j] == '\\' ? 2 : 1;
      // A quoted key must be closed.
      if (j >= n_) return Err{bad()};
      path.elements.push_back(PathElement::make_key(t_.substr(start + 1, j - start - 1), true));
      return j + 1;
    }
    std::size_t j = start;
    while (j < n_ && t_[j] != '.' && t_[j] != '[') {
      // A double quote is only allowed around a whole key.
      if (t_[j] == '"') return Err{bad()};
      ++j;
    }
    // An unquoted key must have at least one character, so "$." and "$..a" fail; a quoted key may
    // be empty.
    if (j == start) return Err{bad()};
    path.elements.push_back(PathElement::make_key(t_.substr(start, j - start), false));
    return j;
  }

  // A position at `open` (the '['); returns the position after the ']'.
  EngineResult<std::size_t> bracket(JsonPath& path, std::size_t open) {
    std::size_t i = open + 1;
    bool negative = false;
    if (i < n_ && t_[i] == '#') {
      ++i;
      if (i < n_ && t_[i] == ']') {
        path.elements.push_back(PathElement::array_position(std::nullopt));
        return i + 1;
      }
      if (i >= n_ || t_[i] != '-') return Err{bad()};
      negative = true;
      ++i;
    }
    if (i >= n_ || !is_ascii_digit(t_[i])) return Err{bad()};
    // The magnitude saturates: a position beyond every array names no element.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t magnitude = 0;
    for (; i < n_ && is_ascii_digit(t_[i]); ++i) {
      const int d = t_[i] - '0';
      // The limit is tested before multiplying, so the signed arithmetic cannot overflow. Once the
      // maximum is reached, every further digit keeps it there. Its negation also fits in 64 bits,
      // which the return below relies on.
      magnitude = magnitude > (kMax - d) / 10 ? kMax : magnitude * 10 + d;
    }
    if (i >= n_ || t_[i] != ']') return Err{bad()};
    // #-0 counts nothing back from #: it is # itself, the place after the last element.
    if (negative && magnitude == 0) {
      path.elements.push_back(PathElement::array_position(std::nullopt));
      return i + 1;
    }
    // "[3]" gives 3 and "[#-2]" gives -2, the second element from the end.
    path.elements.push_back(PathElement::array_position(negative ? -magnitude : magnitude));
    return i + 1;
  }

  std::string_view t_;
  std::size_t n_;
};

EngineError path_type_error(const Value& arg) {
  return EngineError(EngineError::Kind::Constraint, "JSON path error near: " + debug_quoted(arg.display_text()));
}

}  // namespace

// The reader is a temporary, but the keys point into `text` and not into the reader, so the path
// stays usable after it is gone.
EngineResult<JsonPath> parse_json_path(std::string_view text) { return PathReader(text).read(); }

EngineResult<std::optional<JsonPath>> path_from_value(const Value& arg, bool strict) {
  switch (arg.kind()) {
    case ValueKind::Null:
      // NULL is a success that carries no path, so callers must test the optional as well as the
      // result.
      return std::optional<JsonPath>();
    case ValueKind::Text: {
      const std::string_view text = arg.text_bytes();
      if (strict || (!text.empty() && text.front() == '$')) {
        MERIDRA_TRY(JsonPath p, parse_json_path(text));
        return std::optional<JsonPath>(std::move(p));
      }
      JsonPath p;
      // The whole text is one key and is not parsed, so "a.b" names a single member with a dot in
      // its name.
      p.elements = {PathElement::root(), PathElement::make_key(text, false)};
      return std::optional<JsonPath>(std::move(p));
    }
    case ValueKind::Integer:
      if (strict) break;
      return std::optional<JsonPath>(
          JsonPath{{PathElement::root(), PathElement::array_position(arg.as_integer())}, nullptr});
    case ValueKind::Float: {
      if (strict) break;
      // The text is held on the heap because a short string keeps its characters inside the string
      // object, where moving it would leave the key's view dangling.
      auto owned = std::make_shared<const std::string>(meridra::common::format_shortest(arg.as_float()));
      JsonPath p;
      p.elements = {PathElement::root(), PathElement::make_key(*owned, false)};
      p.owned = std::move(owned);
      return std::optional<JsonPath>(std::move(p));
    }
    case ValueKind::Blob:
      break;
  }
  // Reached by blobs in both modes, and by integers and floats in strict mode.
  return Err{path_type_error(arg)};
}

}  // namespace quorl::core
