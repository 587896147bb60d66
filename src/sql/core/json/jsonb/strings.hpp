// The characters of JSON strings: escaping raw text for JSON output, converting the JSON5 escapes of a
// Text5 payload into JSON escapes, and decoding escapes back into the characters they stand for.
#pragma once

#include <string>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/json/jsonb/types.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

// True when raw text holds a character that JSON text must escape (double quote, backslash, a control
// character below U+0020).
bool needs_json_escape(std::string_view raw) noexcept;

// Appends raw text as the content of a JSON string: double quote and backslash escaped, backspace, tab,
// line feed, form feed and carriage return as their two-character escapes, every other control character
// as \u00xx with lowercase digits. Other bytes are copied.
void append_json_escaped(std::string& out, std::string_view raw);

// The same, stopping with "string or blob too big" once `out` would pass `limit`: the text is escaped
// piece by piece (64 KiB of input at a time), so `out` never grows more than one piece past it.
EngineStatus append_json_escaped_within_limit(std::string& out, std::string_view raw,
                                              std::size_t limit = kMaxValueLength);

// Appends a Text5 payload converted to JSON string content (\' to ', \0 to \u0000, \v to \u000b, \xHH to
// \u00HH, line continuations dropped, raw characters escaped). A backslash that starts no valid escape
// makes the payload malformed ("malformed JSON"), since copying it would write invalid JSON. Stops with
// "string or blob too big" once `out` passes `limit` (checked every 64 KiB of input).
EngineStatus append_text5_as_json(std::string& out, std::string_view payload, std::size_t limit = kMaxValueLength);

// Decodes JSON escapes: \" \/ \\ \b \f \n \r \t, \uXXXX (a surrogate pair joined into one character, a
// lone surrogate as U+FFFD), \xHH as U+00HH; an unknown escape and a final backslash are kept as written.
std::string unescape_json_text(std::string_view text);

// The characters of a string element's payload: Text and TextRaw as stored, TextJ and Text5 decoded.
// requires: a text element type
EngineResult<std::string> decode_jsonb_text(std::string_view payload, JsonbElementType type);

}  // namespace quorl::core
