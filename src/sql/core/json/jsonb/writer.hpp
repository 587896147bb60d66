// JSONB to JSON text, compact or indented. JSON5 forms become JSON here: hexadecimal integers are written
// in decimal, JSON5 reals gain their missing digits, infinity becomes an overflowing number, JSON5
// string escapes become JSON escapes. Every element is checked as it is written, so the output is JSON
// text or the call fails; nesting deeper than kMaxJsonWriteDepth levels fails instead of exhausting the
// stack (JSONB supplied as a BLOB can nest without limit), and text that would grow past the engine's
// value length fails with "string or blob too big" before it is written (an indent repeated once per
// level can make a small document's indented text arbitrarily long).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/json/jsonb/types.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

inline constexpr unsigned kMaxJsonWriteDepth = 1000;

// None for compact output, else the text repeated once per nesting level.
using JsonIndent = std::optional<std::string_view>;

// The whole value as compact JSON text, at most `limit` bytes (the engine's value length unless a test
// narrows it).
EngineResult<std::string> jsonb_to_json_text(JsonbBytes bytes, std::size_t limit = kMaxValueLength);

// The whole value as indented JSON text (four spaces per level by default), at most `limit` bytes.
EngineResult<std::string> jsonb_to_json_pretty(JsonbBytes bytes, std::string_view indent = "    ",
                                               std::size_t limit = kMaxValueLength);

// Writes the element at `pos` (nested `depth` levels deep) and returns the position after it; fails
// before `out` passes `limit` bytes (by more than one 64 KiB piece of escaped text).
EngineResult<std::uint64_t> write_jsonb_as_text(JsonbBytes bytes, std::string& out, std::uint64_t pos,
                                                unsigned depth, JsonIndent indent, std::size_t limit);

}  // namespace quorl::core
