// Orders grid sets so that the most deeply nested come first (a stable sort by depth, largest first):
// the first set with data at a point is then the finest one that covers it.
#pragma once

#include <cstddef>
#include <vector>

#include "grids/grid_model.hpp"

namespace meridra::grids {

// requires: depth.size() == sets.size()
std::vector<GridSet> deepest_first(std::vector<GridSet> sets, const std::vector<std::size_t>& depth);

}  // namespace meridra::grids
