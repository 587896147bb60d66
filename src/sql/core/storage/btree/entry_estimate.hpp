// A quick estimate of how many entries a b-tree holds, for a statement that weighs reading part of a table
// against walking all of it while it runs: the leaves are counted exactly from the interior pages above
// them, and a leaf's entries are taken as the mean over the first leaf under each of the lowest interior
// pages. It reads the interior pages and about one leaf in a few hundred, where a count reads every leaf.
// Thread-safety: one statement's thread, as the pager.
#pragma once

#include <cstdint>

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core {

// The estimated number of entries of the tree rooted at `root` (a table's rows; an index's entries on its
// leaves). A damaged page gives its error.
EngineResult<std::uint64_t> estimate_btree_entries(Pager& pager, std::uint32_t root);

}  // namespace quorl::core
