// The JSON reader of the library's data files (TIN shift files, deformation-model master files): the
// nlohmann-json parser, driven event by event so that at most 64 arrays and objects may be open at once
// (a hostile file cannot build an arbitrarily deep tree: the parse stops at the 65th), into nlohmann-json's
// value tree. The text is standard JSON (RFC 8259): no leading zeros, no "1." or ".5", control characters
// in strings only as escapes, and a number too large for a double is an error wherever it stands.
// Integers keep their kind: digits alone within 64 bits are unsigned, with a minus sign signed, the rest
// are doubles. Pure; any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/op_error.hpp"

namespace meridra::grids {

inline constexpr std::size_t kMaxJsonNesting = 64;

// What the file formats read differently.
struct JsonRules {
  // Which member of an object a key written more than once keeps: its first or its last value.
  enum class RepeatedKey : std::uint8_t { First, Last };
  RepeatedKey repeated_key = RepeatedKey::First;
  // Whether a UTF-8 byte-order mark before the document is skipped; otherwise it is an error.
  bool byte_order_mark = false;
};

// One value with only whitespace (space, tab, line feed, carriage return) around it. Every error is kind
// IllegalArgValue.
engine::OpResult<nlohmann::json> read_json_document(std::string_view text, JsonRules rules);

}  // namespace meridra::grids
