// The JSON functions that return a changed copy of a document: json_set, json_insert, json_replace,
// json_remove, json_patch and their jsonb_ forms. The stored document is never changed: every edit works
// on the function's own copy. A path that cannot be applied leaves the copy as it was and the next path
// is tried; a bad argument fails the whole call.
#pragma once

#include <span>

#include "sql/core/error.hpp"
#include "sql/core/json/cache.hpp"
#include "sql/core/json/conversion.hpp"
#include "sql/core/json/jsonb/path_walk.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// The json_ forms return the changed document as JSON text whatever its root: '1' stays the text 1 (not
// the integer), 'null' the text null, a string its quoted text. A NULL document gives NULL, as does
// removing '$' and a NULL patch; the jsonb_ forms return the JSONB blob (the JSONB null for those).

// json_set / json_insert / json_replace (mode Set / Insert / Replace) on (D, P1, V1, ...): NULL without
// arguments; an unpaired last argument is ignored. `result` is Quoted for the json_ forms, Binary for
// the jsonb_ forms.
EngineResult<Value> exec_json_edit(std::span<const Value> args, JsonCache& cache, PathEditMode mode,
                                   JsonResultMode result);

// json_remove(D, P1, ...), or jsonb_remove when `binary`.
EngineResult<Value> exec_json_remove(std::span<const Value> args, JsonCache& cache, bool binary);

// json_patch(T, P), or jsonb_patch when `binary`: T merged with the merge patch P.
EngineResult<Value> exec_json_patch(const Value& target, const Value& patch, JsonCache& cache, bool binary);

}  // namespace quorl::core
