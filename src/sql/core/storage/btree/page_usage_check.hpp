// The page-usage half of the integrity check. It works out every page's role and parent from what refers
// to it (the b-trees whose roots the schema table names, their overflow chains, the free list) and
// reports a page that nothing uses or that two things use, and a free-list page count in the header that
// differs from the pages the free list holds. In an auto-vacuum database it also compares each page's role
// and parent with its entry in the pointer map, and checks that every root lies before every other page
// and that the header names the largest root; in a database without auto-vacuum it checks that the
// incremental-vacuum field is clear.
#pragma once

#include <memory>
#include <vector>

#include "sql/core/storage/btree/integrity.hpp"

namespace quorl::core {

// Records what it finds in `findings`; a page it cannot read or decode ends it with that error.
// `roots`: the b-trees the connection's schema knows, checked with those the schema table names.
EngineStatus check_page_usage(const std::shared_ptr<Pager>& pager, const std::vector<std::uint64_t>& roots,
                              std::vector<IntegrityCheckError>& findings);

}  // namespace quorl::core
