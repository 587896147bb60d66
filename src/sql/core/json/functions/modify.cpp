#include "sql/core/json/functions/modify.hpp"

#include "sql/core/json/jsonb/located_element.hpp"
#include "sql/core/json/jsonb/merge_patch.hpp"
#include "sql/core/json/path.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

EngineResult<Value> result_of(JsonbValue buf, JsonResultMode mode) {
  MERIDRA_TRY(const JsonbElementType root, check_jsonb_root(buf));
  return jsonb_to_value(std::move(buf), root, mode);
}

}  // namespace

EngineResult<Value> exec_json_edit(std::span<const Value> args, JsonCache& cache, PathEditMode mode,
                                   JsonResultMode result) {
  if (args.empty() || (args[0].is_null() && result != JsonResultMode::Binary)) return Value::null();
  MERIDRA_TRY(const JsonCache::Document doc, cache.get_or_convert(args[0]));
  JsonbValue buf = *doc;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    MERIDRA_TRY(const std::optional<JsonPath> path, path_from_value(args[i], true));
    MERIDRA_TRY(const JsonbValue value, jsonb_from_value(args[i + 1], TextConversion::ParseIfJson));
    if (!path) continue;
    auto walk = jsonb_navigate_path(buf, *path, mode);
    if (!walk.ok()) continue;
    // A replacement that fails takes the members and elements the walk created with it.
    if (!replace_located_element(buf, value, std::move(walk->trail)).ok() && walk->before) {
      buf = std::move(*walk->before);
    }
    MERIDRA_CHECK(check_value_length(buf.size()));
  }
  return result_of(std::move(buf), result);
}

EngineResult<Value> exec_json_remove(std::span<const Value> args, JsonCache& cache, bool binary) {
  if (args.empty() || (args[0].is_null() && !binary)) return Value::null();
  MERIDRA_TRY(const JsonCache::Document doc, cache.get_or_convert(args[0]));
  JsonbValue buf = *doc;
  bool removed_whole = false;
  for (const Value& arg : args.subspan(1)) {
    MERIDRA_TRY(const std::optional<JsonPath> path, path_from_value(arg, true));
    if (!path) continue;
    auto walk = jsonb_navigate_path(buf, *path, PathEditMode::Replace);
    if (!walk.ok()) continue;
    removed_whole |= path->elements.size() == 1;
    // The walk checked every container on the path, so a removal can only fail on a document it would
    // leave inconsistent: that fails the call rather than returning a half-edited document.
    MERIDRA_CHECK(remove_located_element(buf, std::move(walk->trail)));
  }
  if (binary) return Value::blob(std::move(buf));
  // Removing '$' leaves no document (where a document that is JSON null is the text null).
  if (removed_whole) return Value::null();
  return result_of(std::move(buf), JsonResultMode::Quoted);
}

EngineResult<Value> exec_json_patch(const Value& target, const Value& patch, JsonCache& cache, bool binary) {
  if (target.is_blob() || patch.is_blob()) {
    return Err{EngineError(EngineError::Kind::Constraint, "blob is not supported!")};
  }
  MERIDRA_TRY(const JsonCache::Document t, cache.get_or_convert(target));
  MERIDRA_TRY(const JsonCache::Document p, cache.get_or_convert(patch));
  // A NULL patch replaces the target by nothing.
  if (patch.is_null() && !binary) return Value::null();
  JsonbValue buf = *t;
  MERIDRA_CHECK(jsonb_merge_patch(buf, *p));
  return result_of(std::move(buf), binary ? JsonResultMode::Binary : JsonResultMode::Quoted);
}

}  // namespace quorl::core
