// The map axes a projected CRS gets from the axes a dataset or WKT text states: the values turn to the
// stated directions, east-west first, and a method's own turn stays where the statement agrees with it.
#include "crs/map_axes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace meridra::crs {
namespace {

using D = AxisDirection;

// A case goes through in two parts: the axes that settle_map_axes returns, and the "+axis=" it
// leaves in the conversion. Stating south, west with no own turn gives values west, south and
// "wsu", while the same statement over an own "swu" leaves south, west and "swu".
TEST(MapAxes, ValuesTurnToTheStatedDirections) {
  struct Case {
    const char* what;
    // Empty means the conversion starts with no "axis" entry, so the values begin as east, north.
    std::optional<std::string> own;  // the conversion's "+axis=" before
    // May be empty or hold a third, vertical direction. A list without exactly one east-west and
    // one north-south direction turns nothing: north, south still gives east, north.
    std::vector<D> stated;
    std::vector<D> axes;             // the values' directions in their order
    // Empty means no "axis" entry may remain. East, north stated over the Krovak's "swu" must
    // remove the entry, not rewrite it as "enu".
    std::optional<std::string> axis;  // the conversion's "+axis=" after
  } cases[] = {
      {"nothing stated", std::nullopt, {}, {D::East, D::North}, std::nullopt},
      {"northing first keeps the values' order", std::nullopt, {D::North, D::East}, {D::East, D::North}, std::nullopt},
      {"southing, westing of a Cassini", std::nullopt, {D::South, D::West}, {D::West, D::South}, "wsu"},
      {"westing, northing", std::nullopt, {D::North, D::West}, {D::West, D::North}, "wnu"},
      {"a three-dimensional grid's height", std::nullopt, {D::West, D::South, D::Up}, {D::West, D::South}, "wsu"},
      {"a polar grid's meridians", std::nullopt, {D::Unspecified, D::Unspecified}, {D::East, D::North}, std::nullopt},
      {"two north-south axes", std::nullopt, {D::North, D::South}, {D::East, D::North}, std::nullopt},
      {"two east-west axes beside a northing", std::nullopt, {D::West, D::North, D::East}, {D::East, D::North},
       std::nullopt},
      {"a height first, then westing, northing", std::nullopt, {D::Up, D::West, D::North}, {D::West, D::North},
       "wnu"},
      {"the Krovak in the dataset's order", "swu", {D::South, D::West}, {D::South, D::West}, "swu"},
      {"the Krovak in the other order", "swu", {D::West, D::South}, {D::South, D::West}, "swu"},
      {"the Krovak stated east, north", "swu", {D::East, D::North}, {D::East, D::North}, std::nullopt},
      {"a south-orientated method, southing first", "wsu", {D::South, D::West}, {D::West, D::South}, "wsu"},
      {"a south-orientated method stated east, south", "wsu", {D::East, D::South}, {D::East, D::South}, "esu"},
      {"a PROJ string's northing first, nothing stated", "neu", {}, {D::North, D::East}, "neu"},
  };
  // Not the metre, so an axis that ignored the unit passed in and fell back to metres would fail.
  const UnitOfMeasure foot{"foot", 0.3048, UnitKind::Linear};
  for (const Case& c : cases) {
    // Built anew for every case because settle_map_axes edits the conversion in place, and a turn
    // left from one case would become the next one's own.
    Conversion conversion;
    conversion.method = "tmerc";
    conversion.proj_params = {ProjParam{"lon_0", "9"}};
    if (c.own) conversion.proj_params.push_back(ProjParam{"axis", *c.own});
    const CoordinateSystem cs = settle_map_axes(conversion, c.stated, foot);
    // Stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(cs.axes.size(), 2u) << c.what;
    EXPECT_EQ(cs.axes[0].direction, c.axes[0]) << c.what;
    EXPECT_EQ(cs.axes[1].direction, c.axes[1]) << c.what;
    EXPECT_EQ(cs.axes[0].unit, foot) << c.what;
    // The vectors compare in order, so "lon_0" must survive untouched and "axis" must come after
    // it, once at most.
    std::vector<ProjParam> expected = {ProjParam{"lon_0", "9"}};
    if (c.axis) expected.push_back(ProjParam{"axis", *c.axis});
    EXPECT_EQ(conversion.proj_params, expected) << c.what;
  }
}

// Only a whole compass word counts, in any letter case. "South along 90°E" begins with one and
// still gives nothing, and "up" gives nothing although AxisDirection has an Up.
TEST(MapAxes, DatasetDirectionsByName) {
  EXPECT_EQ(map_direction_named("west"), D::West);
  EXPECT_EQ(map_direction_named("SOUTH"), D::South);
  EXPECT_EQ(map_direction_named("North"), D::North);
  EXPECT_EQ(map_direction_named("South along 90°E"), std::nullopt);
  EXPECT_EQ(map_direction_named("up"), std::nullopt);
  EXPECT_EQ(map_direction_named(""), std::nullopt);
}

}  // namespace
}  // namespace meridra::crs
