// A CRS keeps what comparisons read of it (Crs::compared_form) while it is not changed: a change through
// the payload or the identifier, and a copy or a move, start without it, so a kept form never speaks for a
// CRS other than the one it was made of.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "crs/compared_form.hpp"
#include "crs/crs.hpp"
#include "crs_fixtures.hpp"

namespace meridra::crs {
namespace {

using namespace testing;

// UTM zone `zone` north as its PROJ view states it.
Crs utm(const std::string& zone) {
  ProjectedCrs p = projected_payload("utm");
  p.conversion.proj_params = {{"zone", zone}};
  return Crs(std::move(p));
}

// The transverse Mercator of zone 33 north, as a text that states the zone's parameters reads.
Crs zone_33_as_tmerc() {
  ProjectedCrs p = projected_payload("tmerc");
  p.conversion.proj_params = {{"lat_0", "0"}, {"lon_0", "15"}, {"k", "0.9996"}, {"x_0", "500000"}, {"y_0", "0"}};
  return Crs(std::move(p));
}

void set_zone(Crs& crs, const std::string& zone) {
  std::get<ProjectedCrs>(crs.payload()).conversion.proj_params = {{"zone", zone}};
}

TEST(KeptComparedForm, AZoneReadsAsItsTransverseMercator) {
  const Crs zone = utm("33");
  const ComparedMap* map = zone.compared_form().map();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->method, "tmerc");
  const ParameterReadings::Entry* lon = map->readings.parameters.find("lon_0");
  ASSERT_NE(lon, nullptr);
  // Angles read in radians: the zone's central meridian, 15 degrees east.
  ASSERT_TRUE(lon->second.number.has_value());
  EXPECT_NEAR(*lon->second.number, (6.0 * 33 - 183) * std::acos(-1.0) / 180, 1e-15);
  EXPECT_EQ(geographic().compared_form().map(), nullptr);
}

TEST(KeptComparedForm, AChangedPayloadIsComparedAsItIsNow) {
  const Crs tmerc = zone_33_as_tmerc();
  Crs zone = utm("33");
  EXPECT_TRUE(Crs::is_equivalent(zone, tmerc));
  set_zone(zone, "34");
  EXPECT_FALSE(Crs::is_equivalent(zone, tmerc));
  EXPECT_FALSE(Crs::is_equivalent(tmerc, zone));
  set_zone(zone, "33");
  EXPECT_TRUE(Crs::is_equivalent(zone, tmerc));
}

TEST(KeptComparedForm, CopiesAndMovesStartWithoutTheForm) {
  const Crs tmerc = zone_33_as_tmerc();
  Crs zone = utm("33");
  ASSERT_TRUE(Crs::is_equivalent(zone, tmerc));
  // A copy of a compared CRS, changed: its own form, not the original's.
  Crs copy = zone;
  set_zone(copy, "34");
  EXPECT_FALSE(Crs::is_equivalent(copy, tmerc));
  EXPECT_TRUE(Crs::is_equivalent(zone, tmerc));
  // Assigned over a compared CRS: the assigned CRS's form.
  Crs assigned = utm("34");
  ASSERT_FALSE(Crs::is_equivalent(assigned, tmerc));
  assigned = zone;
  EXPECT_TRUE(Crs::is_equivalent(assigned, tmerc));
  Crs moved = std::move(copy);
  EXPECT_FALSE(Crs::is_equivalent(moved, tmerc));
  moved = std::move(assigned);
  EXPECT_TRUE(Crs::is_equivalent(moved, tmerc));
}

TEST(KeptComparedForm, ACompoundsComponentChangedThroughItIsComparedAsItIsNow) {
  const Crs tmerc = zone_33_as_tmerc();
  Crs compound(CompoundCrs{"zone and height", {utm("33"), vertical("NAVD88")}, std::nullopt, std::nullopt});
  const Crs expected(CompoundCrs{"tmerc and height", {tmerc, vertical("NAVD88")}, std::nullopt, std::nullopt});
  ASSERT_TRUE(Crs::is_equivalent(compound, expected));
  set_zone(std::get<CompoundCrs>(compound.payload()).components[0], "34");
  EXPECT_FALSE(Crs::is_equivalent(compound, expected));
}

}  // namespace
}  // namespace meridra::crs
