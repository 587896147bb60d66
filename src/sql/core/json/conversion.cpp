/*
 * Converts SQL values into JSONB bytes and finished JSONB back into SQL values. Values go in
 * through append_value, which adds one element at the end of a byte buffer, so a caller can put a
 * container's header byte first and append the children behind it. On failure, one public form
 * cuts the caller's buffer back and the other drops its own. Results go out through
 * jsonb_to_value, which relies on the root type it is given.
 */
#include "sql/core/json/conversion.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "common/numbers.hpp"
#include "sql/core/json/jsonb/strings.hpp"
#include "sql/core/json/jsonb/validity.hpp"
#include "sql/core/json/jsonb/writer.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

// Appends a scalar element: the header in its smallest class, then the payload text.
EngineStatus append_scalar(JsonbValue& out, JsonbElementType type, std::string_view payload) {
  // The header's own bytes are not counted here, which is why both public callers of append_value
  // check the finished size once more.
  MERIDRA_CHECK(check_value_length(out.size() + payload.size()));
  MERIDRA_TRY(const EncodedJsonbHeader h, write_jsonb_header(payload.size(), type));
  out.insert(out.end(), h.bytes.begin(), h.bytes.begin() + h.len);
  out.insert(out.end(), payload.begin(), payload.end());
  return meridra::common::Unit{};
}

// A plain text as a JSON string holding exactly its characters.
EngineStatus append_string(JsonbValue& out, std::string_view text) {
  // The characters are stored unescaped either way; the type tells a reader whether they can go
  // between quotes as they stand or must be escaped first.
  return append_scalar(out, needs_json_escape(text) ? JsonbElementType::TextRaw : JsonbElementType::Text, text);
}

// One complete JSON text appended to `out`.
JsonParseResult<meridra::common::Unit> append_complete_json(JsonbValue& out, std::string_view text) {
  // An empty text has no byte to point at, so the error carries no position, and
  // exec_json_error_position has to handle that case separately.
  if (text.empty()) return Err{JsonParseError{"Unexpected input after json", std::nullopt}};
  MERIDRA_TRY(const std::size_t after, parse_json_text_to_jsonb(out, text, 0, 0));
  // In "[1] x" the value ends at byte 3 and the skip stops at byte 4, short of the length 5, so
  // byte 4 is reported as the error.
  const std::size_t rest = skip_json5_whitespace(text, after);
  if (rest != text.size()) return Err{JsonParseError{"Unexpected input after json", rest}};
  return meridra::common::Unit{};
}

EngineStatus append_value(JsonbValue& out, const Value& v, TextConversion conversion) {
  switch (v.kind()) {
    case ValueKind::Null:
      out.push_back(static_cast<std::uint8_t>(JsonbElementType::Null));
      return meridra::common::Unit{};
    case ValueKind::Integer:
      return append_scalar(out, JsonbElementType::Int, meridra::common::format_int(v.as_integer()));
    case ValueKind::Float:
      if (std::isnan(v.as_float())) return Err{malformed_json()};
      return append_scalar(out, JsonbElementType::Float, float_json_text(v.as_float()));
    case ValueKind::Text: {
      const Text& t = v.as_text();
      const bool parse = conversion == TextConversion::Parse ||
                         (conversion == TextConversion::ParseIfJson && t.subtype == TextSubtype::Json);
      if (!parse) return append_string(out, t.value);
      // The parser's message and position are dropped here. Bytes of a half-parsed text may remain
      // in `out`, so a caller must cut it back or throw it away.
      if (!append_complete_json(out, t.value).ok()) return Err{malformed_json()};
      return meridra::common::Unit{};
    }
    case ValueKind::Blob: {
      MERIDRA_CHECK(check_jsonb_blob(v.as_blob()));
      MERIDRA_CHECK(check_value_length(out.size() + v.as_blob().size()));
      out.insert(out.end(), v.as_blob().begin(), v.as_blob().end());
      return meridra::common::Unit{};
    }
  }
  return Err{malformed_json()};
}

}  // namespace

std::string float_json_text(double v) {
  // JSON has no word for infinity: a number past every double's range reads back as one in any reader.
  if (std::isinf(v)) return v > 0 ? "9e999" : "-9e999";
  const double mag = std::fabs(v);
  if (mag == 0.0 || (mag >= 1e-5 && mag < 1e16)) return meridra::common::format_shortest_point(v);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e = sci.find('e');
  // to_chars writes a sign and at least two exponent digits, as in 1.5e+20 or 1.2345e-07. The
  // digits up to the e and a minus sign are kept, while a plus sign and leading zeros go, which
  // gives 1.5e20 and 1.2345e-7.
  std::string out(sci.substr(0, e + 1));
  std::string_view exp = sci.substr(e + 1);
  if (exp.front() == '-') out.push_back('-');
  exp.remove_prefix(1);
  while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
  out.append(exp);
  return out;
}

JsonParseResult<JsonbValue> parse_complete_json(std::string_view text) {
  JsonbValue out;
  out.reserve(text.size());
  MERIDRA_CHECK(append_complete_json(out, text));
  return out;
}

EngineStatus append_jsonb_from_value(JsonbValue& out, const Value& v, TextConversion conversion) {
  const std::size_t size = out.size();
  auto st = append_value(out, v, conversion);
  // A document built up over many values (json_group_array over the rows) stops at the value length.
  if (st.ok()) st = check_value_length(out.size());
  // Shrinking to the old size removes just what this call added, so elements appended earlier stay
  // intact.
  if (!st.ok()) out.resize(size);
  return st;
}

EngineResult<JsonbValue> jsonb_from_value(const Value& v, TextConversion conversion) {
  JsonbValue out;
  if (v.is_text()) out.reserve(v.text_bytes().size() + 5);
  MERIDRA_CHECK(append_value(out, v, conversion));
  MERIDRA_CHECK(check_value_length(out.size()));
  return out;
}

EngineResult<Value> jsonb_to_value(JsonbValue jsonb, JsonbElementType root, JsonResultMode mode) {
  MERIDRA_CHECK(check_value_length(jsonb.size()));
  if (mode == JsonResultMode::Binary) return Value::blob(std::move(jsonb));
  if (mode == JsonResultMode::Quoted) {
    MERIDRA_TRY(std::string text, jsonb_to_json_text(jsonb));
    return Value::text(std::move(text), TextSubtype::Json);
  }
  switch (root) {
    case JsonbElementType::Null: return Value::null();
    case JsonbElementType::True: return Value::integer(1);
    case JsonbElementType::False: return Value::integer(0);
    default: break;
  }
  if (is_jsonb_text(root)) {
    MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(jsonb, 0));
    // The size the header claims must fit in the buffer before the view below is formed, or the
    // view would reach past the end.
    MERIDRA_CHECK(jsonb_checked_end(jsonb.size(), h.header_len, h.payload_size));
    const std::string_view payload(reinterpret_cast<const char*>(jsonb.data()) + h.header_len, h.payload_size);
    // The string's own characters, escapes decoded: plain text, not JSON.
    MERIDRA_TRY(std::string chars, decode_jsonb_text(payload, h.element_type));
    return Value::text(std::move(chars));
  }
  MERIDRA_TRY(std::string text, jsonb_to_json_text(jsonb));
  switch (root) {
    case JsonbElementType::Int:
    case JsonbElementType::Int5: {
      // An integer too large for 64 bits, such as 9223372036854775808, is retried as a double and
      // comes back as a real.
      if (auto i = meridra::common::parse_int64(text)) return Value::integer(*i);
      if (auto d = meridra::common::parse_double(text)) return Value::real(*d);
      return Value::null();
    }
    case JsonbElementType::Float:
    case JsonbElementType::Float5: {
      if (auto d = meridra::common::parse_double(text)) return Value::real(*d);
      return Err{malformed_json()};
    }
    // Arrays and objects leave as text marked Json, so a later ParseIfJson conversion nests them
    // instead of quoting them as a string.
    default: return Value::text(std::move(text), TextSubtype::Json);
  }
}

}  // namespace quorl::core
