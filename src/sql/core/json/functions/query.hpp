// The JSON functions that read a document: json_extract and jsonb_extract, the -> and ->> operators,
// json_type, json_array_length, json_valid, json_error_position. A path that leads nowhere is no error:
// the lookups give NULL (or a null array member).
#pragma once

#include <span>

#include "sql/core/error.hpp"
#include "sql/core/json/cache.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// json_extract(D, P1, ...): the SQL value at one path, or a JSON array of the elements at several.
EngineResult<Value> exec_json_extract(const Value& doc, std::span<const Value> paths, JsonCache& cache);

// D -> P: the element as JSON text (subtype Json); strings keep their quotes.
EngineResult<Value> exec_json_arrow_extract(const Value& doc, const Value& path, JsonCache& cache);

// D ->> P: the SQL value of the element.
EngineResult<Value> exec_json_arrow_shift_extract(const Value& doc, const Value& path, JsonCache& cache);

// json_type(D [, P]): "null", "true", "false", "integer", "real", "text", "array" or "object".
EngineResult<Value> exec_json_type(const Value& doc, const Value* path);

// json_array_length(D [, P]): the element count of the array at the path (0 for other elements).
EngineResult<Value> exec_json_array_length(const Value& doc, const Value* path, JsonCache& cache);

// json_valid(X): 1 when X converts to JSONB, else 0; NULL for NULL.
EngineResult<Value> exec_json_valid(const Value& x);

// json_error_position(X): 0 when X parses, else the 1-based character of the fault.
EngineResult<Value> exec_json_error_position(const Value& x);

}  // namespace quorl::core
