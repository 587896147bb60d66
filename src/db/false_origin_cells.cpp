#include "db/false_origin_cells.hpp"

#include <cmath>
#include <functional>

#include "common/saturating_cast.hpp"

namespace meridra::db {

std::size_t FalseOriginCells::CellHash::operator()(const std::pair<std::int64_t, std::int64_t>& c) const noexcept {
  const std::size_t x = std::hash<std::int64_t>{}(c.first);
  return x ^ (std::hash<std::int64_t>{}(c.second) + 0x9e3779b97f4a7c15ULL + (x << 6) + (x >> 2));
}

// Cells are twice the tolerance wide, so the window of a key (its value, give or take the tolerance)
// spans two of them at most. floor keeps the order of values: a value inside the window has its cell
// between the cells of the window's ends.
std::int64_t FalseOriginCells::cell(double value) const {
  return common::saturating_cast<std::int64_t>(std::floor(value / (2 * tolerance_)));
}

void FalseOriginCells::add(double false_easting, double false_northing, std::size_t index) {
  if (std::isnan(false_easting) || std::isnan(false_northing)) return;
  cells_[{cell(false_easting), cell(false_northing)}].push_back(index);
}

std::vector<std::size_t> FalseOriginCells::near(double false_easting, double false_northing) const {
  std::vector<std::size_t> out;
  if (std::isnan(false_easting) || std::isnan(false_northing)) return out;
  const std::int64_t x0 = cell(false_easting - tolerance_), x1 = cell(false_easting + tolerance_);
  const std::int64_t y0 = cell(false_northing - tolerance_), y1 = cell(false_northing + tolerance_);
  // Counted to the last cell rather than past it: a cell at the end of the range has no successor.
  for (std::int64_t x = x0;; ++x) {
    for (std::int64_t y = y0;; ++y) {
      const auto found = cells_.find({x, y});
      if (found != cells_.end()) out.insert(out.end(), found->second.begin(), found->second.end());
      if (y == y1) break;
    }
    if (x == x1) break;
  }
  return out;
}

}  // namespace meridra::db
