/*
 * Checks how an authority and code pair becomes a CRS, by its kind, axis count, identifier and the
 * PROJ string written from it. One table lists pairs that must resolve, the other pairs that must
 * fail with one error kind.
 */
#include "crs/authority_code.hpp"

#include <gtest/gtest.h>

#include "crs/proj_string_writer.hpp"

namespace meridra::crs {
namespace {

TEST(CrsFromAuthorityCode, BuiltInCodes) {
  struct Case {
    const char* authority;
    const char* code;
    CrsKind kind;
    std::size_t axes;
    const char* proj;
  };
  const Case cases[] = {
      {"EPSG", "4326", CrsKind::Geographic, 2, "+proj=longlat +datum=WGS84 +no_defs +type=crs"},
      // A geographic 3D CRS's text says its height unit, so that it reads back three-dimensional.
      {"epsg", "4979", CrsKind::Geographic, 3, "+proj=longlat +datum=WGS84 +vunits=m +no_defs +type=crs"},
      {"EpSg", "4978", CrsKind::Geocentric, 3, "+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs"},
      {"EPSG", "3857", CrsKind::Projected, 2,
       "+proj=merc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +units=m +a=6378137 +b=6378137 +no_defs +type=crs"},
  };
  for (const Case& c : cases) {
    auto crs = crs_from_authority_code(c.authority, c.code);
    // Stops the test on a failed lookup, since the lines below dereference the result.
    ASSERT_TRUE(crs.ok()) << c.code;
    EXPECT_EQ(crs->kind(), c.kind) << c.code;
    EXPECT_EQ(crs->axis_count(), c.axes) << c.code;
    // The expected identifier takes the row's own spelling, so a lookup by "epsg" is compared with
    // "epsg".
    EXPECT_EQ(crs->identifier(), (Identifier{c.authority, c.code}));
    EXPECT_EQ(*to_proj_string(*crs), c.proj);
  }
  auto wgs84_3d = crs_from_authority_code("EPSG", "4979");
  EXPECT_EQ(wgs84_3d->name(), "unknown");
  EXPECT_EQ(wgs84_3d->as_geodetic()->coordinate_system.kind, CoordinateSystemKind::Ellipsoidal3D);
}

TEST(CrsFromAuthorityCode, OtherCodesFailWithKind5) {
  // The authority ignores letter case but not a trailing space, and the code is matched as text:
  // "04326" fails although it equals 4326 as a number.
  const std::pair<const char*, const char*> cases[] = {
      {"EPSG", "4258"}, {"EPSG", " 4326"}, {"EPSG", "04326"}, {"ESRI", "4326"}, {"EPSG ", "4326"}, {"", ""},
  };
  for (const auto& [authority, code] : cases) {
    auto crs = crs_from_authority_code(authority, code);
    ASSERT_FALSE(crs.ok()) << authority << ":" << code;
    EXPECT_EQ(crs.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
  }
}

}  // namespace
}  // namespace meridra::crs
