// JSON paths: "$" followed by steps, each a dot and a key, a dot and a key in double quotes, or a
// bracketed array position N, # (one past the last element) or #-N (counted from the end). A path lives
// for one function call; its keys borrow the path text (or the path's own storage) without copying.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

struct PathElement {
  enum class Kind : std::uint8_t { Root, Key, ArrayPosition };

  Kind kind = Kind::Root;
  // Key: the raw characters between the delimiters (escapes of a quoted key are not decoded).
  std::string_view key;
  // Key: written in double quotes.
  bool quoted = false;
  // ArrayPosition: absent for [#] (and [#-0]); 0 or more counts from the first element; negative from
  // the end.
  std::optional<std::int64_t> position;

  static PathElement root() { return {}; }
  static PathElement make_key(std::string_view text, bool quoted) { return {Kind::Key, text, quoted, std::nullopt}; }
  static PathElement array_position(std::optional<std::int64_t> p) { return {Kind::ArrayPosition, {}, false, p}; }
};

struct JsonPath {
  std::vector<PathElement> elements;
  // Storage of a key that is not a slice of the path text (a key made from a number); shared so that
  // moving the path keeps the key valid.
  std::shared_ptr<const std::string> owned;
};

// Reads a path text; every syntax fault is ParseError "Bad json path: " followed by the whole text.
EngineResult<JsonPath> parse_json_path(std::string_view text);

// The path named by a function's path argument; none for NULL. Strict: only text, read as a path. Lenient
// (the -> and ->> operators): a text not starting with '$' names a member, an integer an array position, a
// float the member named by its shortest decimal text. Other types fail with Constraint
// "JSON path error near: " and the quoted argument. The path may borrow the argument's text.
EngineResult<std::optional<JsonPath>> path_from_value(const Value& arg, bool strict);

}  // namespace quorl::core
