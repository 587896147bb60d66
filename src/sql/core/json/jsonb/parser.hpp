// JSON text to JSONB: a recursive-descent reader of JSON and most of JSON5 (comments, single-quoted
// strings, identifier keys, hexadecimal integers, a leading '+' or '.', trailing commas, Infinity, NaN,
// JSON5 string escapes). Numbers and strings are copied as written; the element type records whether a
// JSON5-only form was used, so that the writer can turn it back into JSON. Nesting is limited to 500
// arrays and objects, so the recursion is bounded whatever the input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "sql/core/json/jsonb/types.hpp"

namespace quorl::core {

// A failed read: the message and the 0-based byte offset where the fault was found.
struct JsonParseError {
  std::string message;
  std::optional<std::size_t> position;
  bool operator==(const JsonParseError&) const = default;
};

template <class T>
using JsonParseResult = meridra::common::Result<T, JsonParseError>;

// Skips white space and comments from `pos`; reads one value and appends its element to `out`; returns
// the position just after the value (trailing white space is not skipped). On failure `out` may hold a
// partly written element and the caller discards it.
JsonParseResult<std::size_t> parse_json_text_to_jsonb(JsonbValue& out, std::string_view text, std::size_t pos,
                                                       unsigned depth);

// The first position at or after `pos` that is neither white space (tab, line feed, carriage return,
// space) nor inside a // or /* */ comment.
std::size_t skip_json5_whitespace(std::string_view text, std::size_t pos) noexcept;

}  // namespace quorl::core
