// Heights of the dataset's vertical CRSs that count in another unit than the metre or downwards (depths):
// every such CRS says the direction and unit its axis row gives, every compound CRS on one passes an
// ellipsoidal height through in its own unit and sign, and every geoid-model transformation to one gives
// depth = -(h - N) in the CRS's unit, N interpolated by hand from a grid the test writes under the name the
// dataset gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/factory/height_frame.hpp"
#include "crs/proj_string_writer.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "synthetic_grids.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

// A vertical CRS's axis as its rows in the dataset give it.
struct VerticalRow {
  std::string code;
  bool down = false;
  double metres_per_unit = 1.0;
};

std::vector<VerticalRow> vertical_rows_not_metres_up() {
  auto rows = embedded().query(
      "SELECT v.code, a.orientation, u.conv_factor FROM vertical_crs v JOIN axis a ON "
      "a.coordinate_system_auth_name = v.coordinate_system_auth_name AND a.coordinate_system_code = "
      "v.coordinate_system_code JOIN unit_of_measure u ON u.auth_name = a.uom_auth_name AND u.code = a.uom_code "
      "WHERE v.auth_name = 'EPSG' ORDER BY v.code");
  EXPECT_TRUE(rows.ok());
  std::vector<VerticalRow> out;
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) {
    const std::optional<std::string> code = column_text(row, 0);
    const std::optional<std::string> orientation = column_text(row, 1);
    const std::optional<double> factor = column_number(row, 2);
    if (!code || !orientation || !factor) continue;
    VerticalRow v{*code, *orientation == "down", *factor};
    if (v.down || v.metres_per_unit != 1.0) out.push_back(v);
  }
  return out;
}

// The CRS's own value of a height of `metres` metres up.
double own_value(const VerticalRow& v, double metres) { return (v.down ? -metres : metres) / v.metres_per_unit; }

TEST(Heights, EveryDepthAndNonMetreVerticalCrsSaysItsAxis) {
  const std::vector<VerticalRow> rows = vertical_rows_not_metres_up();
  EXPECT_GT(rows.size(), 60u);
  std::size_t depths = 0;
  for (const VerticalRow& v : rows) {
    SCOPED_TRACE(v.code);
    const std::optional<crs::Crs> crs = embedded().crs_by_code(v.code);
    ASSERT_TRUE(crs.has_value());
    const std::optional<crs::Axis> axis = crs::vertical_axis_of(*crs);
    ASSERT_TRUE(axis.has_value());
    EXPECT_EQ(axis->direction, v.down ? crs::AxisDirection::Down : crs::AxisDirection::Up);
    EXPECT_EQ(axis->unit.factor, v.metres_per_unit);
    depths += v.down ? 1 : 0;
  }
  EXPECT_GT(depths, 50u);
}

// The middle of an area of use, as (longitude, latitude); an area across the antimeridian has its middle there.
std::pair<double, double> middle_of(const crs::Usage& area) {
  const double east = area.east < area.west ? area.east + 360 : area.east;
  const double lon = (area.west + east) / 2;
  return {lon > 180 ? lon - 360 : lon, (area.south + area.north) / 2};
}

// The geographic 3D CRS on the datum of a compound CRS's horizontal part, whose ellipsoidal height the
// compound CRS's height stands in for when nothing transforms it.
std::optional<crs::Crs> geographic_3d_under(const crs::Crs& compound) {
  const crs::GeodeticCrs* base = compound.as_compound()->components.front().geodetic_base();
  if (base == nullptr) return std::nullopt;
  auto promoted = crs::promote_to_3d(crs::Crs::geographic(*base));
  if (!promoted.ok()) return std::nullopt;
  return std::move(promoted).value();
}

TEST(Heights, EveryCompoundCrsPassesHeightsInItsUnitAndSign) {
  std::map<std::string, VerticalRow> by_code;
  for (const VerticalRow& v : vertical_rows_not_metres_up()) by_code[v.code] = v;
  auto rows = embedded().query("SELECT code, vertical_crs_code FROM compound_crs WHERE auth_name = 'EPSG'");
  ASSERT_TRUE(rows.ok());
  std::size_t checked = 0;
  for (const SqlRow& row : *rows) {
    const std::optional<std::string> code = column_text(row, 0);
    const std::optional<std::string> vertical = column_text(row, 1);
    if (!code || !vertical || by_code.count(*vertical) == 0) continue;
    SCOPED_TRACE(*code);
    const VerticalRow& v = by_code.at(*vertical);
    auto compound = crs_record_by_code(embedded(), "EPSG", *code);
    if (!compound.ok()) continue;  // a horizontal method the module refuses, with its own error
    const std::optional<crs::Crs> source = geographic_3d_under(*compound);
    ASSERT_TRUE(source.has_value());
    auto facade = transformer::build_facade(*source, *compound, nullptr, crs::OperationOptions{}, nullptr);
    ASSERT_TRUE(facade.ok());
    const auto [lon, lat] = middle_of(compound->usage()->value_or(crs::Usage{}));
    auto there = facade->transform_3d(lon, lat, 100.0);
    ASSERT_TRUE(there.ok());
    EXPECT_NEAR(there->z, own_value(v, 100.0), 1e-9);
    auto back = facade->transform_3d(there->x, there->y, there->z, transformer::PointCall{true, false});
    ASSERT_TRUE(back.ok());
    EXPECT_NEAR(back->z, 100.0, 1e-9);
    ++checked;
  }
  EXPECT_GT(checked, 100u);
}

// A PROJ string's heights are ellipsoidal: a compound CRS's text (its horizontal CRS's with "+vunits") read
// back with its gravity-related heights taken for them, the geoid's height off. No compound CRS of the
// dataset has one, in any unit or direction of its heights, and the refusal names it.
TEST(Heights, NoCompoundCrsHasAProjString) {
  auto rows = embedded().query("SELECT code FROM compound_crs WHERE auth_name = 'EPSG' AND deprecated = 0");
  ASSERT_TRUE(rows.ok());
  std::size_t checked = 0;
  for (const SqlRow& row : *rows) {
    const std::string code = column_text(row, 0).value_or("");
    auto compound = crs_record_by_code(embedded(), "EPSG", code);
    if (!compound.ok()) continue;  // a horizontal method the module refuses, with its own error
    auto text = crs::to_proj_string(*compound);
    ASSERT_FALSE(text.ok()) << code << ": " << *text;
    EXPECT_TRUE(text.error().fmt().starts_with("the compound CRS \"" + compound->name() +
                                               "\" has no PROJ string: a PROJ string's heights are ellipsoidal"))
        << code << ": " << text.error().fmt();
    ++checked;
  }
  EXPECT_GT(checked, 520u);
}

using HeightsByGrid = testing::GridDirectory;

TEST_F(HeightsByGrid, EveryGeoidModelToADepthOrFootCrsGivesItsValue) {
  std::map<std::string, VerticalRow> by_code;
  for (const VerticalRow& v : vertical_rows_not_metres_up()) by_code[v.code] = v;
  auto rows = embedded().query(
      "SELECT code, source_crs_code, target_crs_code, grid_name, method_name FROM grid_transformation "
      "WHERE auth_name = 'EPSG' AND deprecated = 0 AND (method_name LIKE 'Geographic3D to Depth%' OR "
      "method_name LIKE 'Geographic3D to GravityRelatedHeight%')");
  ASSERT_TRUE(rows.ok());
  // Every grid first: a superseded transformation gives way to its successor, whose grid must be there.
  const std::vector<std::uint8_t> grid = testing::world_gtx();
  for (const SqlRow& row : *rows) {
    if (const std::optional<std::string> grid_name = column_text(row, 3)) write(*grid_name, grid);
  }
  std::size_t checked = 0;
  for (const SqlRow& row : *rows) {
    const std::optional<std::string> code = column_text(row, 0), source_code = column_text(row, 1),
                                     target_code = column_text(row, 2), grid_name = column_text(row, 3);
    if (!code || !source_code || !target_code || !grid_name || by_code.count(*target_code) == 0) continue;
    SCOPED_TRACE(*code + " to " + *target_code);
    const std::optional<crs::Crs> source = embedded().crs_by_code(*source_code);
    const std::optional<crs::Crs> target = embedded().crs_by_code(*target_code);
    ASSERT_TRUE(source.has_value() && target.has_value());
    auto facade = transformer::build_facade(*source, *target, nullptr, crs::OperationOptions{}, &embedded());
    ASSERT_TRUE(facade.ok()) << facade.error().fmt();
    const auto [lon, lat] = middle_of(target->usage()->value_or(crs::Usage{}));
    const double h = 94.107;
    // The Cayman Islands' models give the separation in feet of 0.3048 m: H(ft) = h / 0.3048 - N(ft).
    const bool separation_in_feet = column_text(row, 4).value_or("").ends_with("(CI)");
    const double n = testing::world_value(lon, lat) * (separation_in_feet ? 0.3048 : 1.0);
    const double expected = own_value(by_code.at(*target_code), h - n);
    auto there = facade->transform_3d(lon, lat, h);
    ASSERT_TRUE(there.ok());
    EXPECT_NEAR(there->z, expected, 1e-9);
    auto back = facade->transform_3d(lon, lat, expected, transformer::PointCall{true, false});
    ASSERT_TRUE(back.ok());
    EXPECT_NEAR(back->z, h, 1e-9);
    ++checked;
  }
  EXPECT_GT(checked, 15u);
}

}  // namespace
}  // namespace meridra::db
