/*
 * Looks up write counts with find, so asking about an unwritten tree adds no entry; a tree listed
 * twice counts twice.
 */
#include "sql/core/vdbe/tree_changes.hpp"

namespace quorl::core::vdbe {

std::uint64_t TreeChanges::count(const TreeRoot& tree) const {
  const auto found = counts_.find(key(tree));
  return found == counts_.end() ? 0 : found->second;
}

std::uint64_t TreeChanges::total(std::span<const TreeRoot> trees) const {
  std::uint64_t sum = 0;
  for (const TreeRoot& tree : trees) sum += count(tree);
  return sum;
}

}  // namespace quorl::core::vdbe
