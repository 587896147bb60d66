// Walking a JSON path over JSONB. Each step records where it arrived, through which key and array, and
// how many bytes it inserted; in the modes that create, missing members and array elements are made on
// the way, each holding a one-byte placeholder (an empty object) that the caller replaces. The caller
// then brings the headers of every container on the path up to date with jsonb_adjust_ancestor_sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/json/jsonb/types.hpp"
#include "sql/core/json/path.hpp"

namespace quorl::core {

enum class PathEditMode : std::uint8_t {
  Replace = 0,  // nothing is created; the target must exist
  Insert = 1,   // missing members and elements are created; an existing target is refused
  Set = 2,      // missing members and elements are created; an existing target is taken
};

struct JsonbTrailEntry {
  std::uint64_t in_array = 0;     // 1 when the step ended on an array element
  std::uint64_t element_pos = 0;  // that element (in_array 1)
  // 0: a member key (alone or with an array position), 1: the root (alone or with a position),
  // 2: an array position alone (its array is the element the previous step reached).
  std::uint64_t step = 0;
  std::uint64_t key_pos = 0;      // the member's key element (step 0)
  std::uint64_t base_pos = 0;     // in_array 0: the element reached; in_array 1: the array holding it
  std::int64_t inserted = 0;      // bytes the step inserted (created member, element or array, header growth)

  std::uint64_t reached() const noexcept { return in_array ? element_pos : base_pos; }
};

struct JsonbWalk {
  std::vector<JsonbTrailEntry> trail;
  // The buffer as it was before the walk, kept when the walk changed it, so that a caller whose next
  // step fails can put the document back.
  std::optional<JsonbValue> before;
};

// Walks the path. In Insert and Set modes the buffer may change (created members and elements with
// placeholders; their containers' headers are adjusted later). A failed walk leaves the buffer as it was.
EngineResult<JsonbWalk> jsonb_navigate_path(JsonbValue& buf, const JsonPath& path, PathEditMode mode);

// The element a path names in a read-only document (the walk in Replace mode): its position.
EngineResult<std::uint64_t> jsonb_locate_path(JsonbBytes bytes, const JsonPath& path);

// After the caller changed the region below `trail` by `delta` bytes, rewrites the header of every
// container on the path, innermost first.
EngineStatus jsonb_adjust_ancestor_sizes(JsonbValue& buf, std::span<const JsonbTrailEntry> trail, std::int64_t delta);

}  // namespace quorl::core
