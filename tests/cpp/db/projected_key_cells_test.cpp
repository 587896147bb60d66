// The cells of projected keys find every entry within the tolerances of a search, wherever the search and
// the entry fall against the cells' edges, across the ends of the turn of longitudes and of the range of
// cells, and for unknown longitudes; against a plain comparison of every entry.
#include "db/projected_key_cells.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace meridra::db {
namespace {

constexpr double kMetres = 0.01, kDegrees = 1e-6;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Key {
  double x, y, lon;
};

// The plain form of the search: within the tolerances, longitudes a whole turn apart alike, an unknown
// longitude meeting any.
bool within(const Key& entry, const Key& search) {
  const bool lon = std::isnan(entry.lon) || std::isnan(search.lon) ||
                   std::fabs(std::remainder(entry.lon - search.lon, 360.0)) < kDegrees;
  return std::fabs(entry.x - search.x) <= kMetres && std::fabs(entry.y - search.y) <= kMetres && lon;
}

TEST(ProjectedKeyCells, FindsWhatAComparisonOfEveryEntryFinds) {
  ProjectedKeyCells cells(kMetres, kDegrees);
  std::vector<Key> entries;
  for (double base : {0.0, 500000.0, -100000.0, 6561666.667}) {
    for (double lon : {0.0, 9.0, -179.9999995, 180.0, 540.0, -27.0000013, kNaN}) {
      for (int i = -6; i <= 6; ++i) {
        entries.push_back({base + i * 0.0037, -base + i * 0.0051, lon + i * 3.1e-7});
        cells.add(entries.back().x, entries.back().y, entries.back().lon, entries.size() - 1);
      }
    }
  }
  std::size_t met = 0;
  for (const Key& e : entries) {
    for (double d : {-0.0099, 0.0, 0.0049, 0.0099}) {
      for (double turn : {0.0, 360.0, -720.0}) {
        const Key search{e.x + d, e.y - d, std::isnan(e.lon) ? 9.0 : e.lon + turn + d * 1e-4};
        const std::vector<std::size_t> found = cells.near(search.x, search.y, search.lon);
        for (std::size_t i = 0; i < entries.size(); ++i) {
          const bool expected = within(entries[i], search);
          const bool got = std::find(found.begin(), found.end(), i) != found.end();
          if (expected) EXPECT_TRUE(got) << search.x << " " << search.y << " " << search.lon << " misses " << i;
          met += expected;
        }
        std::vector<std::size_t> once = found;
        std::sort(once.begin(), once.end());
        EXPECT_EQ(std::unique(once.begin(), once.end()), once.end()) << "an entry found twice";
      }
    }
  }
  EXPECT_GT(met, 2000u);
  // A search for an unknown longitude meets every longitude near its false origin, and nothing far off.
  const std::vector<std::size_t> any = cells.near(500000, -500000, kNaN);
  std::size_t any_met = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!within(entries[i], Key{500000, -500000, kNaN})) continue;
    EXPECT_TRUE(std::find(any.begin(), any.end(), i) != any.end()) << i;
    ++any_met;
  }
  EXPECT_GT(any_met, 20u);
  for (std::size_t i : any) {
    EXPECT_LE(std::fabs(entries[i].x - 500000), 3 * kMetres);
    EXPECT_LE(std::fabs(entries[i].y + 500000), 3 * kMetres);
  }
}

// A false origin that is no number is filed nowhere and meets no search; values beyond the range of cells
// fall into its end cells and are found there, without running past them.
TEST(ProjectedKeyCells, NoNumberAndTheEndsOfTheRange) {
  ProjectedKeyCells cells(kMetres, kDegrees);
  const double huge = std::numeric_limits<double>::max();
  cells.add(kNaN, 0, 0, 0);
  cells.add(0, kNaN, 0, 1);
  cells.add(huge, -huge, 3, 2);
  cells.add(-huge, huge, kNaN, 3);
  EXPECT_TRUE(cells.near(0, 0, 0).empty());
  EXPECT_TRUE(cells.near(kNaN, 0, 0).empty());
  EXPECT_EQ(cells.near(huge, -huge, 3), std::vector<std::size_t>{2});
  EXPECT_EQ(cells.near(-huge, huge, 100), std::vector<std::size_t>{3});
  EXPECT_EQ(cells.near(std::numeric_limits<double>::infinity(), -huge, 363), std::vector<std::size_t>{2});
}

// Entries added after a search are found by the next one as well as those before, across as many cells as
// the table has slots to spread them over; a search appends to the list it is given and keeps what it holds.
TEST(ProjectedKeyCells, EntriesAddedBetweenSearches) {
  ProjectedKeyCells cells(kMetres, kDegrees);
  std::vector<Key> entries;
  const std::vector<std::size_t> held = {1000000, 1000001};
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 300; ++i) {
      const int n = round * 300 + i;
      entries.push_back({(n % 37) * 0.05, (n / 37) * 0.05, (n % 5) * 3e-6});
      cells.add(entries.back().x, entries.back().y, entries.back().lon, entries.size() - 1);
    }
    for (std::size_t e = 0; e < entries.size(); e += 7) {
      std::vector<std::size_t> found = held;
      cells.near(entries[e].x, entries[e].y, entries[e].lon, found);
      ASSERT_GE(found.size(), held.size());
      EXPECT_TRUE(std::equal(held.begin(), held.end(), found.begin())) << "the list given lost what it held";
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool got = std::find(found.begin() + 2, found.end(), i) != found.end();
        if (within(entries[i], entries[e])) EXPECT_TRUE(got) << "round " << round << ": " << e << " misses " << i;
      }
      std::sort(found.begin(), found.end());
      EXPECT_EQ(std::unique(found.begin(), found.end()), found.end()) << "an entry found twice";
    }
  }
}

}  // namespace
}  // namespace meridra::db
