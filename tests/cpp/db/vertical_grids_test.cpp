// Grid methods that change heights, each as its formula in the EPSG dataset says: geoid models H = h - N
// (the Cayman Islands' in feet: H = h / 0.3048 - N), hydroid models D = zeta - h, vertical offsets
// H2 = H1 + A, the NRCan geoid differences H2 = H1 - A; the reverse of each the same with the sign of the
// grid's value turned. Every current operation of these methods is run at the middle of its area of use,
// both ways, from its record's text and through a transformer between its two CRSs, against the formula
// written out here with the grid's value interpolated by hand; the grids are written by the test under the
// names the dataset gives. Methods whose formula a grid cannot follow are refused with the reason.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiler/compile.hpp"
#include "db/sql_rows.hpp"
#include "db/transformation_text.hpp"
#include "db/vertical_grid_methods.hpp"
#include "dataset_grid_operations.hpp"
#include "dataset_heights.hpp"
#include "db_fixture.hpp"
#include "engine/core/angles.hpp"
#include "epsg_dataset.hpp"
#include "synthetic_grids.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;

using testing::dataset_height_axis;
using testing::forward_metres_up;
using testing::Formula;
using testing::HeightAxis;
using testing::own_value;
using testing::published_grid;

const std::map<int, Formula>& formulas() { return testing::height_formulas(); }

using Operation = testing::DatasetGridOperation;

// The current grid operations of the methods above, from the dataset itself.
std::vector<Operation> dataset_operations() {
  std::string codes;
  for (const auto& [code, formula] : formulas()) codes += (codes.empty() ? "" : ",") + std::to_string(code);
  return testing::dataset_grid_operations(codes);
}

using VerticalGrids = testing::GridDirectory;

// Every operation's own text, run both ways at the middle of its area.
TEST_F(VerticalGrids, EveryOperationOfAHeightMethodFollowsItsFormula) {
  const std::vector<Operation> operations = dataset_operations();
  for (const Operation& op : operations) {
    for (const std::string& file : op.files) write(file, published_grid(op, file));
  }
  std::set<int> methods_met;
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.code + " " + op.name);
    const Formula formula = formulas().at(op.method);
    std::optional<crs::DbGridTransformation> record = embedded().grid_transformation_by_code(op.code);
    ASSERT_TRUE(record.has_value());
    methods_met.insert(op.method);
    if (formula == Formula::Refused) {
      EXPECT_EQ(record->proj_string, "");
      EXPECT_NE(record->refusal.find("cannot be run"), std::string::npos) << record->refusal;
      continue;
    }
    EXPECT_EQ(record->refusal, "");
    auto pj = engine::operation_from_proj_string(record->proj_string);
    ASSERT_TRUE(pj.ok()) << record->proj_string;
    const double h = 94.107, a = testing::world_value(op.lon, op.lat);
    const double expected = forward_metres_up(formula, h, a);
    const engine::Coord4 at{op.lon * engine::kDegToRad, op.lat * engine::kDegToRad, h,
                            std::numeric_limits<double>::infinity()};
    auto there = engine::apply_operation(*pj, engine::Direction::Forward, at);
    ASSERT_TRUE(there.ok());
    EXPECT_NEAR(there->z, expected, 1e-9);
    auto back = engine::apply_operation(*pj, engine::Direction::Inverse, engine::Coord4{at.x, at.y, expected, at.t});
    ASSERT_TRUE(back.ok());
    EXPECT_NEAR(back->z, h, 1e-9);
  }
  // Every kind of formula met in the dataset.
  std::set<Formula> kinds;
  for (int m : methods_met) kinds.insert(formulas().at(m));
  EXPECT_EQ(kinds.size(), 6u);
  EXPECT_GT(operations.size(), 500u);
}

// Every grid method the database has operations of that says it works on heights has a formula above.
TEST(VerticalGridMethods, EveryHeightMethodOfTheDatabaseHasAFormula) {
  std::size_t heights = 0;
  for (const auto& [name, code] : testing::database_grid_methods()) {
    ASSERT_NE(code, 0) << name;
    const bool height_method = formulas().count(code) != 0;
    // The rest move latitude and longitude or geocentric coordinates (grid_shift_methods_test.cpp): their
    // text, when they have one, is no vertical grid shift.
    const GridShiftText text = grid_shift_proj_string(name, {"g"}, false);
    EXPECT_EQ(vertical_grid_use(name).has_value(), height_method) << name;
    const bool vertical_text = text.text.starts_with("+proj=vgridshift");
    EXPECT_EQ(vertical_text || (height_method && !text.refusal.empty()), height_method) << name;
    heights += height_method ? 1 : 0;
  }
  EXPECT_EQ(heights, 60u);
}

// How many operations of any kind the database records between two CRSs, either way.
int operations_between(const std::string& a, const std::string& b) {
  int count = 0;
  for (const char* table : {"grid_transformation", "other_transformation", "helmert_transformation_table",
                            "concatenated_operation"}) {
    auto rows = embedded().query(std::string("SELECT count(*) FROM ") + table + " WHERE deprecated = 0 AND ((" +
                                 "source_crs_code = " + a + " AND target_crs_code = " + b + ") OR (source_crs_code = " +
                                 b + " AND target_crs_code = " + a + "))");
    EXPECT_TRUE(rows.ok());
    if (rows.ok()) count += static_cast<int>(column_number(rows->front(), 0).value_or(0));
  }
  return count;
}

// The same operations through a transformer between their two CRSs (geographic 3D to height or depth, one
// height to another), in each CRS's own unit and direction, where the pair has these operations only.
TEST_F(VerticalGrids, EveryPairOfAHeightMethodTransformsByItsFormula) {
  const std::vector<Operation> operations = dataset_operations();
  for (const Operation& op : operations) {
    for (const std::string& file : op.files) write(file, published_grid(op, file));
  }
  std::size_t checked = 0, between_heights = 0;
  for (const Operation& op : operations) {
    const Formula formula = formulas().at(op.method);
    const std::optional<crs::Crs> source = embedded().crs_by_code(op.source);
    const std::optional<crs::Crs> target = embedded().crs_by_code(op.target);
    if (formula == Formula::Refused || !source || !target || target->kind() == crs::CrsKind::Compound) continue;
    // Another kind of operation between the pair could be the one taken.
    int same_kind = 0;
    for (const Operation& other : operations) {
      const bool pair = (other.source == op.source && other.target == op.target) ||
                        (other.source == op.target && other.target == op.source);
      if (pair && formulas().at(other.method) == formula) ++same_kind;
    }
    if (operations_between(op.source, op.target) != same_kind) continue;
    SCOPED_TRACE(op.code + " " + op.name);
    const std::optional<HeightAxis> from = dataset_height_axis(op.source), to = dataset_height_axis(op.target);
    ASSERT_TRUE(to.has_value());
    auto facade = transformer::build_facade(*source, *target, nullptr, crs::OperationOptions{}, &embedded());
    ASSERT_TRUE(facade.ok()) << facade.error().fmt();
    const double h = 94.107;
    const double expected = own_value(to, forward_metres_up(formula, h, testing::world_value(op.lon, op.lat)));
    auto there = facade->transform_3d(op.lon, op.lat, own_value(from, h));
    ASSERT_TRUE(there.ok()) << there.error().text();
    EXPECT_NEAR(there->z, expected, 1e-9);
    EXPECT_NEAR(there->x, op.lon, 1e-12);
    EXPECT_NEAR(there->y, op.lat, 1e-12);
    auto back = facade->transform_3d(op.lon, op.lat, expected, transformer::PointCall{true, false});
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_NEAR(back->z, own_value(from, h), 1e-9);
    ++checked;
    between_heights += from.has_value() ? 1 : 0;
  }
  EXPECT_GT(checked, 350u);
  EXPECT_GT(between_heights, 90u);
}

// NAD83(2011) to NAVD88 height by GEOID18 (EPSG:9229, method NGS bin) with its grid g2018u0.bin in the NGS
// layout, little-endian as NGS publishes it and big-endian, its western longitude 0 to 360 east as NGS
// gives it and -180 to 180: H = h - N, N interpolated by hand between the four nodes around the point; and
// the reverse, h = H + N. The same for the compound CRS's record (EPSG:9595, Geog3D to Geog2D+GRH (NGS
// bin)) from its own text. A GTX reader alone took the big-endian file as a GTX grid and read every node's
// value from its western neighbour.
TEST_F(VerticalGrids, NgsBinaryGeoidGridsBothByteOrders) {
  // 3 x 4 nodes from 38 N, 100 W every 0.5 and 0.25 degrees, values multiples of 1/8 m.
  auto node = [](int i, int j) { return -28.0 + ((i * 5 + j * 11) % 17) / 8.0; };
  const double lat = 38.0 + 1.25 * 0.5, lon = -100.0 + 1.5 * 0.25;
  const double n = 0.75 * 0.5 * node(1, 1) + 0.75 * 0.5 * node(1, 2) + 0.25 * 0.5 * node(2, 1) +
                   0.25 * 0.5 * node(2, 2);
  const double h = 94.107;
  const std::optional<crs::Crs> nad83_2011 = embedded().crs_by_code("6319"), navd88 = embedded().crs_by_code("5703");
  ASSERT_TRUE(nad83_2011 && navd88);
  for (bool big : {false, true}) {
    for (double west : {260.0, -100.0}) {
      SCOPED_TRACE(std::string(big ? "big-endian" : "little-endian") + ", west " + std::to_string(west));
      std::vector<std::uint8_t> file;
      for (double v : {38.0, west, 0.5, 0.25}) testing::put_in_order(file, std::bit_cast<std::uint64_t>(v), 8, big);
      for (int v : {3, 4, 1}) testing::put_in_order(file, static_cast<std::uint32_t>(v), 4, big);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
          testing::put_in_order(file, std::bit_cast<std::uint32_t>(static_cast<float>(node(i, j))), 4, big);
        }
      }
      write("g2018u0.bin", file);
      auto facade = transformer::build_facade(*nad83_2011, *navd88, nullptr, crs::OperationOptions{}, &embedded());
      ASSERT_TRUE(facade.ok()) << facade.error().fmt();
      auto there = facade->transform_3d(lon, lat, h);
      ASSERT_TRUE(there.ok()) << there.error().text();
      EXPECT_NEAR(there->z, h - n, 1e-9);
      auto back = facade->transform_3d(lon, lat, h - n, transformer::PointCall{true, false});
      ASSERT_TRUE(back.ok()) << back.error().text();
      EXPECT_NEAR(back->z, h, 1e-9);

      std::optional<crs::DbGridTransformation> compound = embedded().grid_transformation_by_code("9595");
      ASSERT_TRUE(compound.has_value());
      auto pj = engine::operation_from_proj_string(compound->proj_string);
      ASSERT_TRUE(pj.ok()) << compound->proj_string;
      const engine::Coord4 at{lon * engine::kDegToRad, lat * engine::kDegToRad, h, 0};
      auto forward = engine::apply_operation(*pj, engine::Direction::Forward, at);
      ASSERT_TRUE(forward.ok());
      EXPECT_NEAR(forward->z, h - n, 1e-9);
      auto reverse = engine::apply_operation(*pj, engine::Direction::Inverse, *forward);
      ASSERT_TRUE(reverse.ok());
      EXPECT_NEAR(reverse->z, h, 1e-9);
    }
  }
}

// An operation that cannot be run says why where a transformer between its CRSs is asked for.
TEST(VerticalGridMethods, ARefusedMethodIsNamedWithItsReason) {
  const std::optional<crs::Crs> from = embedded().crs_by_code("20035"), to = embedded().crs_by_code("20034");
  ASSERT_TRUE(from.has_value() && to.has_value());
  auto facade = transformer::build_facade(*from, *to, nullptr, crs::OperationOptions{}, &embedded());
  ASSERT_FALSE(facade.ok());
  EXPECT_NE(facade.error().fmt().find("Vertical Offset using NEU velocity grid (NTv2_Vel), which cannot be run: "
                                      "its offset is the vertical velocity times the time between the source and "
                                      "target epochs"),
            std::string::npos)
      << facade.error().fmt();
}

// A grid file recorded as running against the published direction holds the offsets of the way back: the
// published forward subtracts its value, the reverse adds it. The NRCan byn example of the dataset:
// CGVD28 397.140 m with an offset of -0.382 m is 396.758 m in CGVD2013.
TEST_F(VerticalGrids, AGridOfTheWayBackTurnsTheSign) {
  auto db = testing::database_of({
      "CREATE TABLE grid_alternatives (original_grid_name TEXT, proj_grid_name TEXT, old_proj_grid_name TEXT, "
      "inverse_direction INTEGER)",
      "INSERT INTO grid_alternatives VALUES ('published.byn', 'back.gtx', NULL, 1)",
      "INSERT INTO grid_alternatives VALUES ('forward.byn', 'ahead.gtx', NULL, 0)",
  });
  const std::vector<float> offsets(4, -0.382f);
  write("ahead.gtx", testing::gtx_bytes(49, -101, 2, 2, 2, offsets));
  const std::vector<float> turned(4, 0.382f);
  write("back.gtx", testing::gtx_bytes(49, -101, 2, 2, 2, turned));
  const char* method = "Vertical Offset by Grid Interpolation (NRCan byn)";
  const engine::Coord4 at{-99.911405 * engine::kDegToRad, 49.885915 * engine::kDegToRad, 397.140, 0};
  for (const char* published : {"forward.byn", "published.byn"}) {
    SCOPED_TRACE(published);
    const ResolvedGrids grids = resolve_transformation_grids(*db, method, published, std::nullopt);
    const std::string text = grid_shift_proj_string(method, grids.names, grids.inverse).text;
    auto pj = engine::operation_from_proj_string(text);
    ASSERT_TRUE(pj.ok()) << text;
    auto there = engine::apply_operation(*pj, engine::Direction::Forward, at);
    ASSERT_TRUE(there.ok());
    EXPECT_NEAR(there->z, 396.758, 1e-6);
    auto back = engine::apply_operation(*pj, engine::Direction::Inverse, *there);
    ASSERT_TRUE(back.ok());
    EXPECT_NEAR(back->z, 397.140, 1e-6);
  }
}

}  // namespace
}  // namespace meridra::db
