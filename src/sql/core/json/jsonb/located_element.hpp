// What every edit and lookup does with the element a path walk arrived at: put a new value there, take
// it out, or copy it. Replacing and removing rewrite the headers of the containers on the path.
#pragma once

#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/json/jsonb/path_walk.hpp"
#include "sql/core/json/jsonb/types.hpp"

namespace quorl::core {

// Puts `value` (one JSONB element) in place of the element the last trail entry names.
EngineStatus replace_located_element(JsonbValue& buf, JsonbBytes value, std::vector<JsonbTrailEntry> trail);

// Removes the element the last trail entry names (with its key, for an object member); the root named
// by the path leaves the document null.
EngineStatus remove_located_element(JsonbValue& buf, std::vector<JsonbTrailEntry> trail);

// Appends a copy of the element at `pos` of `doc` to `out`.
EngineStatus copy_jsonb_element(JsonbBytes doc, std::uint64_t pos, JsonbValue& out);

}  // namespace quorl::core
