// The boundary between SQL values and JSONB: how an argument becomes JSONB (parsed as JSON text, or
// taken as a string), how one complete JSON text is read, and how a JSONB result becomes an SQL value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/json/jsonb/parser.hpp"
#include "sql/core/json/jsonb/types.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// How a text argument becomes JSONB. Numbers, NULL and blobs convert the same way under all three.
enum class TextConversion : std::uint8_t {
  Parse = 0,        // every text is JSON text (document arguments)
  ParseIfJson = 1,  // JSON-subtyped text is parsed, plain text becomes a JSON string (values placed in a document)
  Quote = 2,        // every text becomes a JSON string (object labels)
};

// How a JSONB result becomes an SQL value.
enum class JsonResultMode : std::uint8_t {
  Element = 0,  // the SQL value of the element: a string gives its characters as plain text
  Binary = 1,   // a blob of the JSONB bytes
  // The JSON text of the root whatever its type, marked as JSON: what a function that returns a document
  // (not a value read from one) gives, so that null, true, a string and a number stay JSON text.
  Quoted = 2,
};

// The JSON number of a double that is not NaN: plain decimal with a fraction digit from 1e-5 up to 1e16
// (and for zero), otherwise the shortest significant digits with an exponent ("1e16", "1.5e20",
// "1.2345e-7"); the infinities 9e999 and -9e999, which every JSON reader takes back as infinite.
std::string float_json_text(double v);

// NULL is JSON null; integers and floats are JSON numbers (NaN fails); text as the
// conversion says (a string keeps every character of the text as it is); a blob must be JSONB with a
// sound root. Failures are ParseError "malformed JSON".
EngineResult<JsonbValue> jsonb_from_value(const Value& v, TextConversion conversion);

// The same conversion appended to `out`; on failure `out` is as it was.
EngineStatus append_jsonb_from_value(JsonbValue& out, const Value& v, TextConversion conversion);

// One complete JSON text, white space and comments allowed around it.
JsonParseResult<JsonbValue> parse_complete_json(std::string_view text);

// The SQL value of a JSONB result whose root has type `root` (taken from check_jsonb_root or known to
// the caller that built it).
EngineResult<Value> jsonb_to_value(JsonbValue jsonb, JsonbElementType root, JsonResultMode mode);

}  // namespace quorl::core
