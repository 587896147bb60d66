#include "grids/grid_model.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace meridra::grids {
namespace {

// A band whose value at each node is lat * 100 + lon, so bilinear results are exact.
GridBand linear_band(GridExtent e) {
  GridBand b;
  b.extent = e;
  const auto rows = e.rows(), cols = e.cols();
  for (std::uint64_t r = 0; r < rows; ++r) {
    for (std::uint64_t c = 0; c < cols; ++c) {
      const double lat = e.ur_lat - static_cast<double>(r) * e.lat_inc;
      const double lon = e.ll_lon + static_cast<double>(c) * e.lon_inc;
      b.values.push_back(static_cast<float>(lat * 100 + lon));
    }
  }
  return b;
}

TEST(GridExtent, CountsAndGlobalLimit) {
  GridExtent e{0, 0, 10, 10, 1, 1};
  EXPECT_EQ(e.cols(), 11u);
  EXPECT_EQ(e.rows(), 11u);
  EXPECT_FALSE(e.is_global());
  EXPECT_EQ(e.east_limit(), 10);
  GridExtent g{-90, -180, 90, 179.75, 0.25, 0.25};
  EXPECT_TRUE(g.is_global());
  EXPECT_EQ(g.east_limit(), 180);
  GridExtent bad{0, 0, 10, 10, std::nan(""), -1};
  EXPECT_EQ(bad.cols(), 0u);
  EXPECT_EQ(bad.rows(), 0u);
  GridExtent huge{0, 0, 1, 1e30, 1, 1e-10};
  EXPECT_EQ(huge.cols(), std::numeric_limits<std::uint64_t>::max());
  GridExtent inf{0, 0, 1, 1e300, 1, 1e-300};
  EXPECT_EQ(inf.cols(), 0u);
}

TEST(GridBand, BilinearAndContainment) {
  GridBand b = linear_band({0, 0, 10, 10, 1, 1});
  EXPECT_NEAR(*b.sample(2.5, 3.25), 253.25, 1e-9);
  EXPECT_NEAR(*b.sample(5, 10), 510, 1e-9);              // on the eastern column of a non-global grid
  EXPECT_NEAR(*b.sample(5, 365), 505, 1e-9);             // one turn east
  EXPECT_NEAR(*b.sample(5, -355), 505, 1e-9);            // one turn west
  EXPECT_TRUE(b.sample(5, -0.00000005).has_value());     // within the longitude tolerance
  EXPECT_FALSE(b.sample(5, -0.001).has_value());
  EXPECT_TRUE(b.sample(0, 5).has_value());
  // Latitude has the same tolerance, and a point within it outside an edge takes the edge's value.
  EXPECT_EQ(*b.sample(-1e-12, 5), *b.sample(0, 5));
  EXPECT_EQ(*b.sample(10 + 1e-12, 5), *b.sample(10, 5));
  EXPECT_TRUE(b.sample(-0.00000005, 5).has_value());
  EXPECT_FALSE(b.sample(-0.001, 5).has_value());
  EXPECT_FALSE(b.sample(10.001, 5).has_value());
  EXPECT_FALSE(b.sample(std::nan(""), 5).has_value());
  b.values[11] = std::numeric_limits<float>::quiet_NaN();  // node (lat 9, lon 0)
  EXPECT_FALSE(b.sample(9.5, 0.5).has_value());
  EXPECT_FALSE(b.sample(10, 0).has_value());              // no-data node even with weight 0
  EXPECT_TRUE(b.sample(10, 1).has_value());
}

TEST(GridBand, GlobalGridWrapsLastColumnToFirst) {
  GridExtent e{-1, -180, 1, 179.75, 0.25, 0.25};
  GridBand b;
  b.extent = e;
  const auto cols = e.cols();
  for (std::uint64_t r = 0; r < e.rows(); ++r) {
    for (std::uint64_t c = 0; c < cols; ++c) b.values.push_back(c == 0 ? 100.0f : c == cols - 1 ? 200.0f : 0.0f);
  }
  EXPECT_NEAR(*b.sample(0, 179.9), 200 + (100 - 200) * 0.6, 1e-4);
  EXPECT_NEAR(*b.sample(0, -180.1), 200 + (100 - 200) * 0.6, 1e-4);
}

TEST(GridSet, AllBandsOrNothing) {
  GridSet empty;
  EXPECT_FALSE(empty.sample(1, 1).has_value());
  EXPECT_FALSE(empty.sample_with(InterpolationMethod::Biquadratic, 1, 1).has_value());
  GridSet s;
  s.bands.push_back(linear_band({0, 0, 10, 10, 1, 1}));
  s.bands.push_back(linear_band({0, 0, 10, 10, 1, 1}));
  ASSERT_EQ(s.sample(1.5, 1.5)->size(), 2u);
  s.bands[1].values[(10 - 2) * 11 + 1] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(s.sample(1.5, 1.5).has_value());
}

TEST(GridSet, BiquadraticRules) {
  GridSet s;
  s.bands.push_back(linear_band({0, 0, 10, 10, 1, 1}));
  // A linear field is reproduced exactly by the quadratic rule.
  EXPECT_NEAR((*s.sample_with(InterpolationMethod::Biquadratic, 2.3, 7.6))[0], 237.6, 1e-6);
  // A hair beyond the last column is evaluated on it; a little more is outside.
  EXPECT_NEAR((*s.sample_with(InterpolationMethod::Biquadratic, 5, 10.00001))[0], 510, 1e-6);
  EXPECT_NEAR((*s.sample_with(InterpolationMethod::Biquadratic, 5, -0.00001))[0], 500, 1e-6);
  EXPECT_FALSE(s.sample_with(InterpolationMethod::Biquadratic, 5, 10.001).has_value());
  // A quadratic field is reproduced too.
  GridSet q;
  GridBand qb;
  qb.extent = {0, 0, 4, 4, 1, 1};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) qb.values.push_back(static_cast<float>(c * c + (4 - r) * (4 - r)));
  }
  q.bands.push_back(qb);
  EXPECT_NEAR((*q.sample_with(InterpolationMethod::Biquadratic, 1.5, 2.5))[0], 2.5 * 2.5 + 1.5 * 1.5, 1e-6);
  // Points far outside, infinite or NaN in either coordinate are outside, never an index that wraps.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double far[] = {1e300, -1e300, kInf, -kInf, std::numeric_limits<double>::quiet_NaN(), 11.5, -1.5};
  for (double bad : far) {
    EXPECT_FALSE(s.sample_with(InterpolationMethod::Biquadratic, 5, bad).has_value()) << "lon " << bad;
    EXPECT_FALSE(s.sample_with(InterpolationMethod::Biquadratic, bad, 5).has_value()) << "lat " << bad;
    EXPECT_FALSE(s.sample_with(InterpolationMethod::Biquadratic, bad, bad).has_value()) << bad;
  }
  // A band of 2 x 5 nodes falls back to the bilinear value.
  GridSet thin;
  thin.bands.push_back(linear_band({0, 0, 1, 4, 1, 1}));
  EXPECT_EQ(*thin.sample_with(InterpolationMethod::Biquadratic, 0.5, 2.5), *thin.sample(0.5, 2.5));
}

}  // namespace
}  // namespace meridra::grids
