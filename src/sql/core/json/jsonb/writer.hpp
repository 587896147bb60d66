// JSONB to JSON text, compact or indented. JSON5 forms become JSON here: hexadecimal integers are written
// in decimal, JSON5 reals gain their missing digits, infinity becomes an overflowing number, JSON5
// string escapes become JSON escapes. Every element is checked as it is written, so the output is JSON
// text or the call fails; nesting deeper than kMaxJsonWriteDepth levels fails instead of exhausting the
// stack (JSONB supplied as a BLOB can nest without limit).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/json/jsonb/types.hpp"

namespace quorl::core {

inline constexpr unsigned kMaxJsonWriteDepth = 1000;

// None for compact output, else the text repeated once per nesting level.
using JsonIndent = std::optional<std::string_view>;

// The whole value as compact JSON text.
EngineResult<std::string> jsonb_to_json_text(JsonbBytes bytes);

// The whole value as indented JSON text (four spaces per level by default).
EngineResult<std::string> jsonb_to_json_pretty(JsonbBytes bytes, std::string_view indent = "    ");

// Writes the element at `pos` (nested `depth` levels deep) and returns the position after it.
EngineResult<std::uint64_t> write_jsonb_as_text(JsonbBytes bytes, std::string& out, std::uint64_t pos,
                                                unsigned depth, JsonIndent indent);

}  // namespace quorl::core
