// The cells of false origins find every entry within the tolerance of a key, wherever the key and the
// entry fall against the cells' edges, and across the ends of the range of cells.
#include "db/false_origin_cells.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace meridra::db {
namespace {

bool holds(std::vector<std::size_t> found, std::size_t index) {
  return std::find(found.begin(), found.end(), index) != found.end();
}

// Entries on a fine grid around cell edges (multiples of twice the tolerance) and keys on another one:
// every entry within the tolerance of a key on both axes is found, and every one found lies within three
// times the tolerance.
TEST(FalseOriginCells, FindsEveryEntryWithinTheTolerance) {
  constexpr double kTolerance = 0.01;
  FalseOriginCells cells(kTolerance);
  std::vector<std::pair<double, double>> entries;
  for (double base : {0.0, 500000.0, -100000.0, 6561666.667}) {
    for (int i = -9; i <= 9; ++i) {
      for (int j = -3; j <= 3; ++j) {
        entries.emplace_back(base + i * 0.0037, -base + j * 0.0051);
        cells.add(entries.back().first, entries.back().second, entries.size() - 1);
      }
    }
  }
  std::size_t checked = 0;
  for (const auto& [x, y] : entries) {
    for (double dx : {-0.0099, 0.0, 0.0049, 0.0099}) {
      const double kx = x + dx, ky = y - dx;
      const std::vector<std::size_t> found = cells.near(kx, ky);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool within = std::fabs(entries[i].first - kx) <= kTolerance &&
                            std::fabs(entries[i].second - ky) <= kTolerance;
        if (within) EXPECT_TRUE(holds(found, i)) << kx << " " << ky << " misses " << i;
      }
      for (std::size_t i : found) {
        EXPECT_LE(std::fabs(entries[i].first - kx), 3 * kTolerance);
        EXPECT_LE(std::fabs(entries[i].second - ky), 3 * kTolerance);
      }
      std::vector<std::size_t> once = found;
      std::sort(once.begin(), once.end());
      EXPECT_EQ(std::unique(once.begin(), once.end()), once.end()) << "an entry found twice";
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000u);
}

// A false origin that is no number is filed nowhere and meets no key; values beyond the range of cells
// fall into its end cells and are found there, without running past them.
TEST(FalseOriginCells, NoNumberAndTheEndsOfTheRange) {
  FalseOriginCells cells(0.01);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double huge = std::numeric_limits<double>::max();
  cells.add(nan, 0, 0);
  cells.add(0, nan, 1);
  cells.add(huge, -huge, 2);
  cells.add(-huge, huge, 3);
  EXPECT_TRUE(cells.near(0, 0).empty());
  EXPECT_TRUE(cells.near(nan, 0).empty());
  EXPECT_EQ(cells.near(huge, -huge), std::vector<std::size_t>{2});
  EXPECT_EQ(cells.near(-huge, huge), std::vector<std::size_t>{3});
  EXPECT_EQ(cells.near(std::numeric_limits<double>::infinity(), -huge), std::vector<std::size_t>{2});
}

}  // namespace
}  // namespace meridra::db
