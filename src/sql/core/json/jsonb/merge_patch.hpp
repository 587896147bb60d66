// JSON merge patch (RFC 7396) over JSONB: a member whose patch value is null is removed, a member whose
// patch value is an object is merged into recursively, every other patch value replaces the member's
// value; a patch that is not an object replaces the whole target. Objects are merged level by level
// from a queue, so the work needs no recursion however deep the patch nests.
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/json/jsonb/types.hpp"

namespace quorl::core {

// Merges `patch` into `target` in place. On failure the target may be partly changed; the caller
// discards it.
EngineStatus jsonb_merge_patch(JsonbValue& target, JsonbBytes patch);

}  // namespace quorl::core
