// The b-tree half of the integrity check: walks one tree from its root and records every
// inconsistency of its pages as a finding instead of stopping at the first. A page reached twice (a
// child pointer to an ancestor or a shared subtree) ends the walk with Corrupt.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core {

struct IntegrityCheckError {
  enum class Kind {
    CellStartOutOfBounds,
    CellEndBeyondPage,
    RowidOrderViolation,
    LeafDepthDiffers,
    FreeblockBeyondPage,
    RangeOverlap,
    FragmentCountMismatch,
    // The use of the pages (page_usage_check.hpp), with the pointer map of an auto-vacuum database.
    PtrmapEntryMismatch,
    PageNeverUsed,
    PageReferencedTwice,
    FreelistCountMismatch,
    FreelistPageOutOfRange,
    LargestRootMismatch,
    RootAfterOtherPage,
    IncrementalVacuumWithoutMap,
  };
  Kind kind;
  std::vector<std::int64_t> fields;  // in the order of the display text
  std::string to_string() const;
};

struct IntegrityCheckState {
  struct Entry {
    std::uint64_t page;
    std::size_t depth;
    std::int64_t max_rowid;
  };
  std::vector<Entry> page_stack;
  std::optional<std::size_t> leaf_depth;
  std::set<std::uint64_t> visited;

  explicit IntegrityCheckState(std::uint64_t root) : page_stack{{root, 0, INT64_MAX}} {}
};

// Examines one page; returns true while pages remain.
EngineResult<bool> integrity_check_page(IntegrityCheckState& state, std::vector<IntegrityCheckError>& findings,
                                        Pager& pager);
// Walks the whole tree.
EngineStatus integrity_check_tree(std::uint64_t root, std::vector<IntegrityCheckError>& findings, Pager& pager);

}  // namespace quorl::core
