#include "sql/core/json/conversion.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "common/numbers.hpp"
#include "sql/core/json/jsonb/strings.hpp"
#include "sql/core/json/jsonb/writer.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

// A scalar element: the header in its smallest class, then the payload text.
EngineResult<JsonbValue> scalar_element(JsonbElementType type, std::string_view payload) {
  MERIDRA_TRY(const EncodedJsonbHeader h, write_jsonb_header(payload.size(), type));
  JsonbValue out;
  out.reserve(h.len + payload.size());
  out.insert(out.end(), h.bytes.begin(), h.bytes.begin() + h.len);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The JSON text of a finite double: plain decimal with a fraction digit from 1e-5 up to 1e16 (and for
// zero), otherwise the shortest significant digits with an exponent ("1e16", "1.5e20", "1.2345e-7").
std::string float_json_text(double v) {
  const double mag = std::fabs(v);
  if (mag == 0.0 || (mag >= 1e-5 && mag < 1e16)) return meridra::common::format_shortest_point(v);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e = sci.find('e');
  std::string out(sci.substr(0, e + 1));
  std::string_view exp = sci.substr(e + 1);
  if (exp.front() == '-') out.push_back('-');
  exp.remove_prefix(1);
  while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
  out.append(exp);
  return out;
}

// A plain text as a JSON string holding exactly its characters.
EngineResult<JsonbValue> string_element(std::string_view text) {
  return scalar_element(needs_json_escape(text) ? JsonbElementType::TextRaw : JsonbElementType::Text, text);
}

}  // namespace

JsonParseResult<JsonbValue> parse_complete_json(std::string_view text) {
  if (text.empty()) return Err{JsonParseError{"Unexpected input after json", std::nullopt}};
  JsonbValue out;
  out.reserve(text.size());
  MERIDRA_TRY(const std::size_t after, parse_json_text_to_jsonb(out, text, 0, 0));
  const std::size_t rest = skip_json5_whitespace(text, after);
  if (rest != text.size()) return Err{JsonParseError{"Unexpected input after json", rest}};
  return out;
}

EngineResult<JsonbValue> jsonb_from_value(const Value& v, TextConversion conversion) {
  switch (v.kind()) {
    case ValueKind::Null:
      return JsonbValue{static_cast<std::uint8_t>(JsonbElementType::Null)};
    case ValueKind::Integer:
      return scalar_element(JsonbElementType::Int, meridra::common::format_int(v.as_integer()));
    case ValueKind::Float:
      if (!std::isfinite(v.as_float())) return Err{malformed_json()};
      return scalar_element(JsonbElementType::Float, float_json_text(v.as_float()));
    case ValueKind::Text: {
      const Text& t = v.as_text();
      const bool parse = conversion == TextConversion::Parse ||
                         (conversion == TextConversion::ParseIfJson && t.subtype == TextSubtype::Json);
      if (!parse) return string_element(t.value);
      auto parsed = parse_complete_json(t.value);
      if (!parsed.ok()) return Err{malformed_json()};
      return std::move(parsed).value();
    }
    case ValueKind::Blob: {
      JsonbValue copy = v.as_blob();
      MERIDRA_CHECK(check_jsonb_root(copy));
      return copy;
    }
  }
  return Err{malformed_json()};
}

EngineResult<Value> jsonb_to_value(JsonbValue jsonb, JsonbElementType root, JsonResultMode mode) {
  if (mode == JsonResultMode::Binary) return Value::blob(std::move(jsonb));
  switch (root) {
    case JsonbElementType::Null: return Value::null();
    case JsonbElementType::True: return Value::integer(1);
    case JsonbElementType::False: return Value::integer(0);
    default: break;
  }
  if (is_jsonb_text(root) && mode == JsonResultMode::Element) {
    MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(jsonb, 0));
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
      if (auto i = meridra::common::parse_int64(text)) return Value::integer(*i);
      if (auto d = meridra::common::parse_double(text)) return Value::real(*d);
      return Value::null();
    }
    case JsonbElementType::Float:
    case JsonbElementType::Float5: {
      if (auto d = meridra::common::parse_double(text)) return Value::real(*d);
      return Err{malformed_json()};
    }
    case JsonbElementType::Array:
    case JsonbElementType::Object: return Value::text(std::move(text), TextSubtype::Json);
    default: return Value::text(std::move(text), TextSubtype::Text);
  }
}

}  // namespace quorl::core
