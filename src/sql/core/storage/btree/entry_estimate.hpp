// A quick estimate of how many entries a b-tree holds, for a statement that weighs reading part of a table
// against walking all of it while it runs: the leaves are counted exactly from the interior pages above
// them, and a leaf's entries are taken as the mean over the first leaf under each of the lowest interior
// pages. It reads the interior pages and about one leaf in a few hundred, where a count reads every leaf.
// Also how many entries lie between two positions of a tree, from the pages on the paths to them.
// Thread-safety: one statement's thread, as the pager.
#pragma once

#include <cstdint>
#include <span>

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core {

// The estimated number of entries of the tree rooted at `root` (a table's rows; an index's entries on its
// leaves). A damaged page gives its error.
EngineResult<std::uint64_t> estimate_btree_entries(Pager& pager, std::uint32_t root);

// One step of the path from a b-tree's root to a position on a leaf: the page, and the child taken there
// (0 .. its cell count, the last the rightmost child) or, on the leaf, the cell (its cell count: past the
// last).
struct TreeStep {
  std::uint64_t page = 0;
  std::size_t slot = 0;
};

struct RangeEntries {
  std::uint64_t between = 0;  // the entries from `from`'s position up to `to`'s, `to`'s left out
  std::uint64_t total = 0;    // the entries of the tree
};

// The estimated entries between two positions on leaves of the tree rooted at `root`, `from` not after
// `to`, both paths from the root. A b-tree range estimate: the cells of the pages on the two paths count
// where the paths part, and the subtrees wholly between them count at the mean size that the pages on the
// paths and a few sampled below the root and below the page where the paths part give. `index_tree`:
// interior cells are entries too. A damaged page gives its error; paths of unequal depth, corrupt.
EngineResult<RangeEntries> estimate_entries_between(Pager& pager, std::uint32_t root, std::span<const TreeStep> from,
                                                    std::span<const TreeStep> to, bool index_tree);

}  // namespace quorl::core
