// A CRS keeps what comparisons read of it (Crs::compared_form) while it is not changed: a change through
// the payload or the identifier, and a copy or a move, start without it, so a kept form never speaks for a
// CRS other than the one it was made of.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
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

// What the maps read of a CRS, field by field.
void expect_same_map(const ComparedMap& a, const ComparedMap& b) {
  EXPECT_EQ(a.method, b.method);
  EXPECT_EQ(a.zone, b.zone);
  EXPECT_EQ(a.readings.unit, b.readings.unit);
  ASSERT_EQ(std::distance(a.readings.parameters.begin(), a.readings.parameters.end()),
            std::distance(b.readings.parameters.begin(), b.readings.parameters.end()));
  auto x = a.readings.parameters.begin();
  for (auto y = b.readings.parameters.begin(); y != b.readings.parameters.end(); ++x, ++y) {
    EXPECT_EQ(x->first, y->first);
    EXPECT_EQ(x->second.number, y->second.number) << x->first;
    EXPECT_EQ(x->second.text, y->second.text) << x->first;
  }
}

// CRS objects made apart of one conversion in one unit share one map: the fresh objects of one text or code
// read it from their parameter texts once in the process, where each object read it again. A CRS that
// differs in anything the map reads (the unit, a parameter, a name) has its own, the one compared_map makes of
// it, and `==` tells the two apart.
TEST(KeptComparedForm, CrssOfOneConversionAndUnitShareTheirMap) {
  const auto with = [](auto change) {
    Crs crs = zone_33_as_tmerc();
    change(std::get<ProjectedCrs>(crs.payload()));
    return crs;
  };
  const Crs first = zone_33_as_tmerc();
  const Crs again = zone_33_as_tmerc();
  ASSERT_NE(first.compared_form().map(), nullptr);
  EXPECT_EQ(first.compared_form().map(), again.compared_form().map());
  const Crs others[] = {
      with([](ProjectedCrs& p) { p.coordinate_system = easting_northing_axes("US survey foot", 1200.0 / 3937); }),
      with([](ProjectedCrs& p) { p.conversion.proj_params[2].value = "0.99960001"; }),
      with([](ProjectedCrs& p) { p.conversion.proj_params.push_back({"units", "us-ft"}); }),
      with([](ProjectedCrs& p) { p.conversion.name = "another name"; }),
      with([](ProjectedCrs& p) {
        p.conversion.parameters.push_back(ConversionParameter::make("Unknown parameter", 1, unit_metre()));
      }),
      utm("33"),
  };
  for (const Crs& other : others) {
    SCOPED_TRACE(std::get<ProjectedCrs>(other.payload()).conversion.name);
    ASSERT_NE(other.compared_form().map(), nullptr);
    EXPECT_NE(other.compared_form().map(), first.compared_form().map());
    expect_same_map(*other.compared_form().map(), compared_map(*other.as_projected()));
  }
  expect_same_map(*first.compared_form().map(), compared_map(*first.as_projected()));
  EXPECT_FALSE(Crs::is_equivalent(first, others[0]));
  EXPECT_FALSE(Crs::is_equivalent(others[0], first));
  EXPECT_FALSE(Crs::is_equivalent(first, others[1]));
  EXPECT_TRUE(Crs::is_equivalent(first, others[5]));
}

}  // namespace
}  // namespace meridra::crs
