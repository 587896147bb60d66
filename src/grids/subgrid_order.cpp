/*
 * Sorts indices by depth, then moves the sets into that order.
 */
#include "grids/subgrid_order.hpp"

#include <algorithm>
#include <numeric>

#include "common/invariant.hpp"

namespace meridra::grids {

std::vector<GridSet> deepest_first(std::vector<GridSet> sets, const std::vector<std::size_t>& depth) {
  MERIDRA_INVARIANT(depth.size() == sets.size(), "one nesting depth per grid set");
  std::vector<std::size_t> order(sets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stability keeps sets of equal depth in their given order: depths 0, 1, 0, 2 give indices 3, 1,
  // 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });
  std::vector<GridSet> out;
  out.reserve(sets.size());
  for (std::size_t i : order) out.push_back(std::move(sets[i]));
  return out;
}

}  // namespace meridra::grids
