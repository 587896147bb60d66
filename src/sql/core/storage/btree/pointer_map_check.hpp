// The pointer-map half of the integrity check. In an auto-vacuum database it works out every page's role
// and parent from what refers to it (the b-trees whose roots the schema table names, their overflow
// chains, the free list) and compares each with the page's entry in the map; it checks that every root
// lies before every other page, that the header names the largest root, and that no page is left out.
// In a database without auto-vacuum it checks only that the incremental-vacuum field is clear.
#pragma once

#include <memory>
#include <vector>

#include "sql/core/storage/btree/integrity.hpp"

namespace quorl::core {

// Records what it finds in `findings`; a page it cannot read or decode ends it with that error.
EngineStatus check_pointer_map(const std::shared_ptr<Pager>& pager, std::vector<IntegrityCheckError>& findings);

}  // namespace quorl::core
