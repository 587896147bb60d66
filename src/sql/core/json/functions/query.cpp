/*
 * Answers questions about a document without changing it: what lies at a path, its type, its
 * length, and whether and where the text is faulty. The path functions turn the path argument into
 * a JsonPath, locate it in the document's JSONB and usually copy the element into its own buffer,
 * so it can be treated as a root. A path that leads nowhere gives NULL or a JSON null, while a
 * malformed path argument or document fails the call.
 */
#include "sql/core/json/functions/query.hpp"

#include "common/utf8.hpp"
#include "sql/core/json/conversion.hpp"
#include "sql/core/json/jsonb/located_element.hpp"
#include "sql/core/json/jsonb/path_walk.hpp"
#include "sql/core/json/jsonb/writer.hpp"
#include "sql/core/json/path.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

// A JSON null has no payload, so this one byte is the complete element.
constexpr std::uint8_t kNull = static_cast<std::uint8_t>(JsonbElementType::Null);

// Appends a copy of the element `path` names; false when it names none.
bool copy_at_path(JsonbBytes doc, const JsonPath& path, JsonbValue& out) {
  // Both a failed lookup and a failed copy come back as false, so callers cannot tell a missing
  // element from a damaged one.
  auto pos = jsonb_locate_path(doc, path);
  return pos.ok() && copy_jsonb_element(doc, *pos, out).ok();
}

// The element at a lenient path argument, copied; none for a NULL path or a path that leads nowhere.
EngineResult<std::optional<JsonbValue>> arrow_element(const Value& doc, const Value& path_arg, JsonCache& cache) {
  // The path is read first, so a NULL path yields no element without the document being converted,
  // even if that document is malformed.
  MERIDRA_TRY(const std::optional<JsonPath> path, path_from_value(path_arg, false));
  if (!path) return std::optional<JsonbValue>();
  MERIDRA_TRY(const JsonCache::Document d, cache.get_or_convert(doc));
  JsonbValue out;
  if (!copy_at_path(*d, *path, out)) return std::optional<JsonbValue>();
  return std::optional<JsonbValue>(std::move(out));
}

}  // namespace

EngineResult<Value> exec_json_extract(const Value& doc, std::span<const Value> paths, JsonCache& cache) {
  if (paths.empty() || doc.is_null()) return Value::null();
  // The document is converted before any path is looked at, so malformed JSON fails here even when
  // a path is NULL.
  MERIDRA_TRY(const JsonCache::Document d, cache.get_or_convert(doc));
  JsonbValue result;
  JsonbElementType root = JsonbElementType::Null;
  if (paths.size() == 1) {
    MERIDRA_TRY(const std::optional<JsonPath> path, path_from_value(paths[0], true));
    if (!path || !copy_at_path(*d, *path, result)) return Value::null();
    auto type = check_jsonb_root(result);
    if (!type.ok()) return Value::null();
    root = *type;
  } else {
    result.reserve(d->size());
    result.push_back(static_cast<std::uint8_t>(JsonbElementType::Array));
    for (const Value& arg : paths) {
      MERIDRA_TRY(const std::optional<JsonPath> path, path_from_value(arg, true));
      // One NULL path makes the whole result NULL, whatever has been collected so far.
      if (!path) return Value::null();
      // A path without a match still takes its place in the array, so results line up with the
      // paths: $.a and $.x on {"a":1} give [1,null].
      if (!copy_at_path(*d, *path, result)) result.push_back(kNull);
      // Each path may copy the whole document: many paths stop at the value length.
      MERIDRA_CHECK(check_value_length(result.size()));
    }
    MERIDRA_CHECK(place_jsonb_header(result, 0, JsonbElementType::Array, result.size() - 1, false));
    root = JsonbElementType::Array;
  }
  // With a single path the root is the element's own type, so a string comes out as plain text and
  // a number as an SQL number. With several it is an array and comes out as JSON text.
  return jsonb_to_value(std::move(result), root, JsonResultMode::Element);
}

EngineResult<Value> exec_json_arrow_extract(const Value& doc, const Value& path, JsonCache& cache) {
  if (doc.is_null()) return Value::null();
  MERIDRA_TRY(const std::optional<JsonbValue> element, arrow_element(doc, path, cache));
  if (!element) return Value::null();
  // The element is written as JSON whatever its type, so a string keeps its quotes here, while
  // exec_json_arrow_shift_extract returns its bare characters.
  MERIDRA_TRY(std::string text, jsonb_to_json_text(*element));
  return Value::text(std::move(text), TextSubtype::Json);
}

EngineResult<Value> exec_json_arrow_shift_extract(const Value& doc, const Value& path, JsonCache& cache) {
  if (doc.is_null()) return Value::null();
  MERIDRA_TRY(std::optional<JsonbValue> element, arrow_element(doc, path, cache));
  if (!element) return Value::null();
  auto root = check_jsonb_root(*element);
  if (!root.ok()) return Value::null();
  return jsonb_to_value(std::move(*element), *root, JsonResultMode::Element);
}

EngineResult<Value> exec_json_type(const Value& doc, const Value* path_arg) {
  if (doc.is_null()) return Value::null();
  JsonbElementType type;
  if (path_arg) {
    // A NULL path is answered before the document is parsed. Without a path argument the document
    // is parsed straight away and a malformed one fails.
    MERIDRA_TRY(const std::optional<JsonPath> path, path_from_value(*path_arg, true));
    if (!path) return Value::null();
    MERIDRA_TRY(const JsonbValue d, jsonb_from_value(doc, TextConversion::Parse));
    auto pos = jsonb_locate_path(d, *path);
    if (!pos.ok()) return Value::null();
    MERIDRA_TRY(type, jsonb_element_type_at(d, *pos));
  } else {
    MERIDRA_TRY(const JsonbValue d, jsonb_from_value(doc, TextConversion::Parse));
    MERIDRA_TRY(type, check_jsonb_root(d));
  }
  return Value::text(json_type_name(type), TextSubtype::Json);
}

EngineResult<Value> exec_json_array_length(const Value& doc, const Value* path_arg, JsonCache& cache) {
  MERIDRA_TRY(const JsonCache::Document d, cache.get_or_convert(doc));
  if (!path_arg) {
    // A failure to get the root's length fails the call here, but gives NULL below when a path was
    // passed.
    MERIDRA_TRY(const std::uint64_t n, jsonb_root_array_length(*d));
    return Value::integer(static_cast<std::int64_t>(n));
  }
  MERIDRA_TRY(const std::optional<JsonPath> path, path_from_value(*path_arg, true));
  if (!path) return Value::null();
  JsonbValue element;
  // Copying the element out puts it at offset 0, so the same root length function serves both
  // cases.
  if (!copy_at_path(*d, *path, element)) return Value::null();
  auto n = jsonb_root_array_length(element);
  if (!n.ok()) return Value::null();
  return Value::integer(static_cast<std::int64_t>(*n));
}

EngineResult<Value> exec_json_valid(const Value& x) {
  if (x.is_null()) return Value::null();
  // Every conversion failure counts as not valid, including a value over the length limit and a
  // blob that is not JSONB.
  return Value::integer(jsonb_from_value(x, TextConversion::Parse).ok() ? 1 : 0);
}

EngineResult<Value> exec_json_error_position(const Value& x) {
  switch (x.kind()) {
    case ValueKind::Null:
      return Value::null();
    case ValueKind::Text: {
      // The parser is called directly because jsonb_from_value would replace its error, and the
      // position with it, by a general one.
      auto parsed = parse_complete_json(x.text_bytes());
      if (parsed.ok()) return Value::integer(0);
      // An empty text fails without a position. Returning 0 would say that the text is valid, so
      // this is an error instead.
      if (!parsed.error().position) return Err{EngineError::internal("failed to determine json error position")};
      // The parser knows the fault's byte; the position is the character that holds it.
      return Value::integer(
          static_cast<std::int64_t>(meridra::common::utf8_position(x.text_bytes(), *parsed.error().position)));
    }
    case ValueKind::Blob:
      return Err{EngineError::parse("Unsupported")};
    default:
      // Numbers have no text in which a fault could be located, so they count as free of errors.
      return Value::integer(0);
  }
}

}  // namespace quorl::core
