#include "sql/core/vdbe/tree_changes.hpp"

namespace quorl::core::vdbe {

std::uint64_t TreeChanges::count(const TreeRoot& tree) const {
  const auto found = counts_.find(key(tree));
  return found == counts_.end() ? 0 : found->second;
}

std::vector<std::uint64_t> TreeChanges::counts(std::span<const TreeRoot> trees) const {
  std::vector<std::uint64_t> out;
  out.reserve(trees.size());
  for (const TreeRoot& tree : trees) out.push_back(count(tree));
  return out;
}

}  // namespace quorl::core::vdbe
