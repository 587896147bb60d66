#include "crs/geo_box.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace meridra::crs {
namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(BoxTests, ContainmentAcrossTheAntimeridian) {
  struct Case {
    GeoBox outer, inner;
    bool contains;
  };
  const Case cases[] = {
      {{160, -5, -160, 15}, {170, 0, -170, 10}, true},
      {{170, -5, 180, 15}, {170, 0, -170, 10}, false},
      {{100, 0, -100, 10}, {120, 0, 130, 10}, true},
      {{100, 0, -100, 10}, {-120, 0, -110, 10}, true},
      {{100, 0, -100, 10}, {0, 0, 10, 10}, false},
      {{-180, -90, 180, 90}, {170, 0, -170, 10}, true},
      {{0, 0, 10, 10}, {2, 2, 3, 11}, false},
      {{0, 0, 10, 10}, {kNan, 2, 3, 3}, false},  // a NaN east makes the inner box "crossing"
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box_contains(c.outer, c.inner), c.contains)
        << c.outer.west << "," << c.outer.east << " / " << c.inner.west << "," << c.inner.east;
  }
}

TEST(BoxTests, OverlapAcrossTheAntimeridian) {
  const GeoBox aoi{170, 0, -170, 10};
  EXPECT_TRUE(boxes_overlap({175, 0, 179, 10}, aoi));
  EXPECT_TRUE(boxes_overlap({-179, 0, -175, 10}, aoi));
  EXPECT_FALSE(boxes_overlap({10, 0, 20, 10}, aoi));
  EXPECT_FALSE(boxes_overlap({175, 20, 179, 30}, aoi));
  EXPECT_TRUE(boxes_overlap({160, 0, -160, 10}, {0, 0, 10, 10}) == false);
  EXPECT_TRUE(boxes_overlap({160, 0, -160, 10}, {-165, 0, -150, 10}));
}

// One rule for the facade's area check and the per-point candidate choice: a crossing box holds both
// pieces, bounds included, and a NaN coordinate lies in no box.
TEST(BoxTests, PointContainment) {
  struct Case {
    GeoBox box;
    double lon, lat;
    bool inside;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, 10, 0, true},
      {{0, 0, 10, 10}, 10.5, 5, false},
      {{170, -10, -170, 10}, 175, 0, true},
      {{170, -10, -170, 10}, -175, 0, true},
      {{170, -10, -170, 10}, 0, 0, false},
      {{170, -10, -170, 10}, 175, 11, false},
      {{0, 0, 10, 10}, kNan, 5, false},
      {{0, 0, 10, 10}, 5, kNan, false},
      {{170, -10, -170, 10}, kNan, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box_contains_point(c.box, c.lon, c.lat), c.inside) << c.lon << "," << c.lat;
  }
}

TEST(BoxTests, NanBoundsCrossAndAreaSpansBothPieces) {
  EXPECT_TRUE((GeoBox{kNan, 0, 10, 10}).crosses_antimeridian());
  EXPECT_TRUE((GeoBox{0, 0, kNan, 10}).crosses_antimeridian());
  EXPECT_FALSE((GeoBox{10, 0, 10, 10}).crosses_antimeridian());
  // A crossing box 20 degrees wide has the area of the same box away from the antimeridian.
  EXPECT_NEAR(box_area({170, -10, -170, 10}), box_area({0, -10, 20, 10}), 1e-15);
}

}  // namespace
}  // namespace meridra::crs
