// Heights of the dataset's vertical CRSs that count in another unit than the metre or downwards (depths):
// every such CRS says the direction and unit its axis row gives, every compound CRS on one passes an
// ellipsoidal height through in its own unit and sign, and every geoid-model transformation to one gives
// depth = -(h - N) in the CRS's unit, N interpolated by hand from a grid the test writes under the name the
// dataset gives it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/factory/height_frame.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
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

// A grid directory on the search path for the lifetime of a test.
class GridDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/meridra_heights_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("PROJ_DATA", dir_.c_str(), 1);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < 3; ++i) {
      if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kNames[i]);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
  }

 private:
  static constexpr const char* kNames[3] = {"PROJ_DATA", "PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"};
  std::string dir_;
  std::vector<std::optional<std::string>> saved_;
};

// A world geoid grid in the GTX layout: 2-degree nodes from 90 S, 180 W, each a multiple of 1/8 m (exact in
// the file's 32-bit floats) that changes from node to node.
constexpr int kRows = 91, kCols = 181;
constexpr double kStep = 2.0;

double node(int i, int j) { return 20.0 + ((i * 7 + j * 13) % 23) / 8.0; }

void put_big_endian(std::vector<std::uint8_t>& out, std::uint64_t bits, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
}

std::vector<std::uint8_t> world_gtx() {
  std::vector<std::uint8_t> out;
  for (double v : {-90.0, -180.0, kStep, kStep}) put_big_endian(out, std::bit_cast<std::uint64_t>(v), 8);
  put_big_endian(out, kRows, 4);
  put_big_endian(out, kCols, 4);
  for (int i = 0; i < kRows; ++i) {
    for (int j = 0; j < kCols; ++j) {
      put_big_endian(out, std::bit_cast<std::uint32_t>(static_cast<float>(node(i, j))), 4);
    }
  }
  return out;
}

// The geoid height at a point, interpolated bilinearly between the four nodes around it.
double geoid_height(double lon, double lat) {
  const double fi = (lat + 90.0) / kStep, fj = (lon + 180.0) / kStep;
  const int i = static_cast<int>(fi), j = static_cast<int>(fj);
  const double a = fi - i, b = fj - j;
  return (1 - a) * (1 - b) * node(i, j) + (1 - a) * b * node(i, j + 1) + a * (1 - b) * node(i + 1, j) +
         a * b * node(i + 1, j + 1);
}

using HeightsByGrid = GridDirectory;

TEST_F(HeightsByGrid, EveryGeoidModelToADepthOrFootCrsGivesItsValue) {
  std::map<std::string, VerticalRow> by_code;
  for (const VerticalRow& v : vertical_rows_not_metres_up()) by_code[v.code] = v;
  auto rows = embedded().query(
      "SELECT code, source_crs_code, target_crs_code, grid_name, method_name FROM grid_transformation "
      "WHERE auth_name = 'EPSG' AND deprecated = 0 AND (method_name LIKE 'Geographic3D to Depth%' OR "
      "method_name LIKE 'Geographic3D to GravityRelatedHeight%')");
  ASSERT_TRUE(rows.ok());
  // Every grid first: a superseded transformation gives way to its successor, whose grid must be there.
  const std::vector<std::uint8_t> grid = world_gtx();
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
    const double expected = own_value(by_code.at(*target_code), h - geoid_height(lon, lat));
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
