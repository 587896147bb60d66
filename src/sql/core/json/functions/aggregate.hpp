// The JSON aggregates json_group_array, jsonb_group_array, json_group_object and jsonb_group_object: one
// container accumulated over the rows of a group in a blob that begins with a one-byte placeholder
// header (0x0B for arrays, 0x0C for objects) followed by the rows' elements, completed at the end.
#pragma once

#include <span>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// One row's step: appends the JSONB of the value (arrays) or of the label and the value (objects, whose
// label must be text) to the accumulator, writing the placeholder first when the accumulator is empty.
// Plain text becomes a JSON string, JSON-subtyped text is parsed; labels are always strings.
EngineStatus json_group_step(Blob& accumulator, std::span<const Value> args, bool object);

// The group's result: the container completed and returned as JSON text (subtype Json) or, when
// `binary`, as a JSONB blob. The accumulator is not changed.
EngineResult<Value> finalize_json_group(const Blob& accumulated, bool binary);

}  // namespace quorl::core
