// The JSON functions that build JSON from SQL values: json, json_pretty, jsonb, json_array, jsonb_array,
// json_object, jsonb_object, json_quote. Each takes its argument values and returns one value or an
// engine error; none changes a document.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "sql/core/error.hpp"
#include "sql/core/json/cache.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// json(X), or json_pretty(X) when `indent` is given: JSON text (subtype Json), a number for a finite
// number argument of json() (an infinity is the JSON text 9e999 or -9e999), NULL for NULL. JSON-subtyped
// text is returned unchanged.
EngineResult<Value> exec_json(const Value& x, std::optional<std::string> indent);

// The indent text of json_pretty's second argument: four spaces when absent or NULL, an integer's
// decimal text, a float's shortest decimal, a text as is, a blob read as UTF-8.
std::string json_pretty_indent(const Value* arg);

// jsonb(X): the JSONB of X as a blob.
EngineResult<Value> exec_jsonb(const Value& x, JsonCache& cache);

// json_array(...) as JSON text, or jsonb_array(...) as a blob when `binary`.
EngineResult<Value> exec_json_array(std::span<const Value> args, bool binary);

// json_object(K1, V1, ...) as JSON text, or jsonb_object(...) as a blob when `binary`.
EngineResult<Value> exec_json_object(std::span<const Value> args, bool binary);

// json_quote(X): X as a JSON value; a plain text becomes a JSON string literal (subtype Text), an
// infinite real the JSON text 9e999 or -9e999 (subtype Json), which reads back as infinite.
EngineResult<Value> exec_json_quote(const Value& x);

}  // namespace quorl::core
