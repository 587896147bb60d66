/*
 * Builds JSON from SQL arguments in two ways. The single-value functions convert or check their
 * argument and write it out again, with shortcuts for NULL, text already marked as JSON and
 * infinities. The array and object functions start a buffer with a placeholder header, append each
 * argument's JSONB behind it and close it in finish_container. Errors return at once and drop the
 * local buffer, so no partial result gets out.
 */
#include "sql/core/json/functions/construct.hpp"

#include <cmath>

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "sql/core/json/conversion.hpp"
#include "sql/core/json/jsonb/strings.hpp"
#include "sql/core/json/jsonb/validity.hpp"
#include "sql/core/json/jsonb/writer.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

EngineError constraint(const char* m) { return EngineError(EngineError::Kind::Constraint, m); }

EngineResult<std::string> write(JsonbBytes jsonb, const std::optional<std::string>& indent) {
  return indent ? jsonb_to_json_pretty(jsonb, *indent) : jsonb_to_json_text(jsonb);
}

// Closes a container begun with a placeholder header at 0 and turns it into the result.
EngineResult<Value> finish_container(JsonbValue buf, JsonbElementType type, JsonResultMode mode) {
  // The placeholder takes up one byte, so the payload is the buffer size less one. The real header
  // may need more bytes, so it can be placed only once all children are in.
  MERIDRA_CHECK(place_jsonb_header(buf, 0, type, buf.size() - 1, false));
  return jsonb_to_value(std::move(buf), type, mode);
}

}  // namespace

std::string json_pretty_indent(const Value* arg) {
  if (!arg) return "    ";
  switch (arg->kind()) {
    case ValueKind::Null: return "    ";
    // The number is used as text and is not a count of spaces: an argument of 2 indents each level
    // with the character 2.
    case ValueKind::Integer: return meridra::common::format_int(arg->as_integer());
    case ValueKind::Float: return meridra::common::format_shortest(arg->as_float());
    case ValueKind::Text: return std::string(arg->text_bytes());
    case ValueKind::Blob: {
      const Blob& b = arg->as_blob();
      return meridra::common::to_utf8_lossy(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
  }
  return "    ";
}

EngineResult<Value> exec_json(const Value& x, std::optional<std::string> indent) {
  switch (x.kind()) {
    case ValueKind::Null:
      return Value::null();
    case ValueKind::Text: {
      if (x.as_text().subtype == TextSubtype::Json) return x;
      MERIDRA_TRY(const JsonbValue jsonb, jsonb_from_value(x, TextConversion::Parse));
      MERIDRA_TRY(std::string text, write(jsonb, indent));
      return Value::text(std::move(text), TextSubtype::Json);
    }
    case ValueKind::Blob: {
      // The blob is written out directly, without passing through jsonb_from_value, so the check
      // that function would make has to happen here.
      MERIDRA_CHECK(check_jsonb_blob(x.as_blob()));
      MERIDRA_TRY(std::string text, write(x.as_blob(), indent));
      return Value::text(std::move(text), TextSubtype::Json);
    }
    default: {
      // Only numbers get here, and the conversion mode makes no difference to them. NaN fails at
      // this point, before the infinity test below.
      MERIDRA_TRY(JsonbValue jsonb, jsonb_from_value(x, TextConversion::Parse));
      if (indent) {
        MERIDRA_TRY(std::string text, write(jsonb, indent));
        return Value::text(std::move(text), TextSubtype::Json);
      }
      // A number stays the number, but an infinity's own text ("Inf") is no JSON: it is given as JSON text.
      if (x.is_float() && std::isinf(x.as_float())) return exec_json_quote(x);
      // The number makes a round trip through JSONB: an integer 5 becomes an Int element and
      // Element mode turns it back into the integer 5, not into text.
      MERIDRA_TRY(const JsonbElementType root, check_jsonb_root(jsonb));
      return jsonb_to_value(std::move(jsonb), root, JsonResultMode::Element);
    }
  }
}

EngineResult<Value> exec_jsonb(const Value& x, JsonCache& cache) {
  auto doc = cache.get_or_convert(x);
  // Whatever went wrong in the conversion, the caller sees the same malformed JSON error.
  if (!doc.ok()) return Err{malformed_json()};
  return Value::blob(**doc);
}

EngineResult<Value> exec_json_array(std::span<const Value> args, bool binary) {
  JsonbValue buf{static_cast<std::uint8_t>(JsonbElementType::Array)};
  buf.reserve(std::max<std::size_t>(args.size(), 1));
  for (const Value& v : args) {
    // append_value would accept a blob that holds JSONB and embed it, so blobs must be turned away
    // before the call.
    if (v.is_blob()) return Err{constraint("JSON cannot hold BLOB values")};
    MERIDRA_CHECK(append_jsonb_from_value(buf, v, TextConversion::ParseIfJson));
  }
  return finish_container(std::move(buf), JsonbElementType::Array,
                          binary ? JsonResultMode::Binary : JsonResultMode::Element);
}

EngineResult<Value> exec_json_object(std::span<const Value> args, bool binary) {
  // The loop reads args[i + 1] without a bounds check and depends on this test. No arguments at
  // all is an even count and gives an empty object.
  if (args.size() % 2 != 0) return Err{constraint("json_object() requires an even number of arguments")};
  JsonbValue buf{static_cast<std::uint8_t>(JsonbElementType::Object)};
  buf.reserve(std::max<std::size_t>(args.size() * 50, 1));
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (!args[i].is_text()) return Err{constraint("json_object() labels must be TEXT")};
    MERIDRA_CHECK(append_jsonb_from_value(buf, args[i], TextConversion::Quote));
    MERIDRA_CHECK(append_jsonb_from_value(buf, args[i + 1], TextConversion::ParseIfJson));
  }
  // For an object root, Quoted gives the same JSON text that Element gives for the array above;
  // the two modes differ only for scalar roots.
  return finish_container(std::move(buf), JsonbElementType::Object,
                          binary ? JsonResultMode::Binary : JsonResultMode::Quoted);
}

EngineResult<Value> exec_json_quote(const Value& x) {
  switch (x.kind()) {
    case ValueKind::Null:
      return Value::text("null");
    case ValueKind::Text: {
      if (x.as_text().subtype == TextSubtype::Json) return x;
      std::string out = "\"";
      // The 2 is for the quotes. This early test covers the unescaped length only; escapes can add
      // more, as when the three characters a"b become the six of "a\"b", so the append below keeps
      // to the limit itself.
      MERIDRA_CHECK(check_value_length(x.text_bytes().size() + 2));
      out.reserve(x.text_bytes().size() + 2);
      MERIDRA_CHECK(append_json_escaped_within_limit(out, x.text_bytes()));
      out.push_back('"');
      return Value::text(std::move(out));
    }
    case ValueKind::Blob:
      return Err{constraint("JSON cannot hold BLOB values")};
    case ValueKind::Float:
      // An infinity's own text ("Inf") is no JSON: it is quoted as the number that reads back infinite.
      if (std::isinf(x.as_float())) return Value::text(float_json_text(x.as_float()), TextSubtype::Json);
      return x;
    default:
      return x;
  }
}

}  // namespace quorl::core
