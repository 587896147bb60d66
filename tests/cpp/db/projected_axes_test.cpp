// Every projected CRS of the EPSG dataset gives its values in the directions the dataset's axes state, and
// its axes say the order they come in. The dataset's own tables (data/epsg, not the CRS database built from
// it) give each CRS's axis directions and its origin; a point north-east of the origin then has a greater
// easting or northing and a smaller westing or southing than the origin. The Gusterberg and St. Stephen
// grids (Cassini-Soldner, westing and southing) gave the method's easting and northing, 63-82 km off.
// Polar grids state their axes along meridians ("South along 90°E"): there each value grows away from the
// pole along its axis's meridian.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crs/coordinate_system.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;

constexpr double kPi = 3.141592653589793;

// One axis as the dataset states it: a map direction, or a direction along a meridian at a pole.
struct StatedAxis {
  std::string orientation;              // as written, lower case for the map directions
  std::optional<double> meridian;       // degrees east, for "North along 90°E" and the like
  int pole = 0;                         // +1 north pole ("South along ..."), -1 south pole ("North along ...")
};

StatedAxis stated_axis(std::string text) {
  StatedAxis axis{text, std::nullopt, 0};
  for (const char* start : {"North along ", "South along "}) {
    if (text.rfind(start, 0) != 0) continue;
    axis.pole = text[0] == 'S' ? 1 : -1;
    const std::string rest = text.substr(std::string(start).size());
    const double degrees = std::stod(rest);
    axis.meridian = rest.find('W') != std::string::npos ? -degrees : degrees;
  }
  return axis;
}

struct DatasetCrs {
  std::string code;
  int method = 0;
  std::vector<StatedAxis> axes;
  double origin_lat = 0, origin_lon = 0;  // degrees, longitude from the base's prime meridian
};

// Degrees of an angle parameter in its unit (packed sexagesimal 9110 included).
double degrees_of(double value, int uom, double factor_b, double factor_c) {
  if (uom == 9110) {
    const double magnitude = std::fabs(value);
    const double d = std::trunc(magnitude);
    const double m = std::trunc((magnitude - d) * 100 + 1e-9);
    const double s = ((magnitude - d) * 100 - m) * 100;
    return std::copysign(d + m / 60 + s / 3600, value);
  }
  return value * factor_b / factor_c * 180 / kPi;
}

std::vector<DatasetCrs> dataset_projected_crss() {
  std::map<std::string, DatasetCrs> crss;
  for (const SqlRow& row : dataset_rows(
           "SELECT c.coord_ref_sys_code, o.coord_op_method_code, a.coord_axis_orientation FROM "
           "epsg_coordinatereferencesystem c JOIN epsg_coordoperation o ON o.coord_op_code = c.projection_conv_code "
           "JOIN epsg_coordinateaxis a ON a.coord_sys_code = c.coord_sys_code WHERE c.coord_ref_sys_kind = 'projected' "
           "ORDER BY c.coord_ref_sys_code, a.coord_axis_order")) {
    const std::string code = column_text(row, 0).value_or("");
    DatasetCrs& crs = crss[code];
    crs.code = code;
    crs.method = static_cast<int>(column_number(row, 1).value_or(0));
    std::string orientation = column_text(row, 2).value_or("");
    if (orientation.find("along") == std::string::npos) {
      for (char& ch : orientation) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    crs.axes.push_back(stated_axis(orientation));
  }
  // The latitude and longitude of the origin: natural origin, projection centre or false origin.
  const std::set<int> latitudes = {8801, 8811, 8821}, longitudes = {8802, 8812, 8822, 8833};
  for (const SqlRow& row : dataset_rows(
           "SELECT c.coord_ref_sys_code, v.parameter_code, v.parameter_value, v.uom_code, u.factor_b, u.factor_c "
           "FROM epsg_coordinatereferencesystem c JOIN epsg_coordoperationparamvalue v ON v.coord_op_code = "
           "c.projection_conv_code JOIN epsg_unitofmeasure u ON u.uom_code = v.uom_code WHERE "
           "c.coord_ref_sys_kind = 'projected' AND v.parameter_code IN (8801, 8811, 8821, 8802, 8812, 8822, 8833)")) {
    auto found = crss.find(column_text(row, 0).value_or(""));
    if (found == crss.end()) continue;
    const int parameter = static_cast<int>(column_number(row, 1).value_or(0));
    const double degrees =
        degrees_of(column_number(row, 2).value_or(0), static_cast<int>(column_number(row, 3).value_or(0)),
                   column_number(row, 4).value_or(1), column_number(row, 5).value_or(1));
    if (latitudes.count(parameter) != 0) found->second.origin_lat = degrees;
    if (longitudes.count(parameter) != 0) found->second.origin_lon = degrees;
  }
  std::vector<DatasetCrs> out;
  for (auto& [code, crs] : crss) out.push_back(std::move(crs));
  return out;
}

bool is_map(const std::string& d) { return d == "east" || d == "west" || d == "north" || d == "south"; }
bool is_east_west(const std::string& d) { return d == "east" || d == "west"; }

// The Krovak and the Krovak Modified give southing, westing, as the dataset orders them; every other
// projected CRS gives its east-west value first.
std::vector<std::string> expected_directions(const DatasetCrs& crs) {
  const std::string& a = crs.axes[0].orientation;
  const std::string& b = crs.axes[1].orientation;
  if (crs.method == 9819 || crs.method == 1042 || is_east_west(a)) return {a, b};
  return {b, a};
}

// The base's values in radians (longitudes from its prime meridian) at a latitude and longitude in degrees.
engine::Coord2 projected_at(const transformer::Facade& facade, double lat, double lon, bool& ok) {
  auto r = facade.transform_2d(lon * kPi / 180, lat * kPi / 180, transformer::PointCall{false, true});
  ok = ok && r.ok();
  return r.ok() ? *r : engine::Coord2{NAN, NAN};
}

TEST(ProjectedAxes, EveryCrsCountsInTheDirectionsOfItsDatasetAxes) {
  const std::vector<DatasetCrs> crss = dataset_projected_crss();
  EXPECT_GT(crss.size(), 5000u);
  std::set<std::string> refused, turned, polar;
  std::size_t checked = 0;
  for (const DatasetCrs& d : crss) {
    // The map axes; a third (the ellipsoidal height of the Transverse Mercator 3D grids) points up.
    ASSERT_GE(d.axes.size(), 2u) << d.code;
    if (d.axes.size() == 3) EXPECT_EQ(d.axes[2].orientation, "up") << d.code;
    auto crs = crs_record_by_code(embedded(), "EPSG", d.code);
    if (!crs.ok()) {
      refused.insert(d.code);
      continue;
    }
    auto base = crs->base_crs();
    ASSERT_TRUE(base.has_value()) << d.code;
    auto facade = transformer::build_facade(*base, *crs, nullptr, crs::OperationOptions{}, nullptr);
    ASSERT_TRUE(facade.ok()) << d.code;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < 2; ++i) {
      if (auto axis = crs->axis_at(i)) shown.emplace_back(axis_direction_text(axis->direction));
    }
    bool ok = true;
    if (is_map(d.axes[0].orientation) && is_map(d.axes[1].orientation)) {
      const std::vector<std::string> expected = expected_directions(d);
      EXPECT_EQ(shown, expected) << d.code;
      // North-east of the origin by the same distance along the meridian and the parallel. An origin on a
      // pole (the Argentine zones' false origin) stands on its meridian ten degrees off the pole.
      const double step = 0.05;
      const double lat = std::fabs(d.origin_lat) > 80 ? d.origin_lat - std::copysign(10, d.origin_lat) : d.origin_lat;
      const engine::Coord2 origin = projected_at(*facade, lat, d.origin_lon, ok);
      const engine::Coord2 ne =
          projected_at(*facade, lat + step, d.origin_lon + step / std::cos(lat * kPi / 180), ok);
      ASSERT_TRUE(ok) << d.code << " at " << lat << " " << d.origin_lon;
      const double moved[2] = {ne.x - origin.x, ne.y - origin.y};
      for (std::size_t i = 0; i < 2; ++i) {
        const bool grows = expected[i] == "east" || expected[i] == "north";
        EXPECT_GT(grows ? moved[i] : -moved[i], 0) << d.code << " axis " << i << " " << expected[i];
      }
      if (expected[0] == "west" || expected[0] == "south" || expected[1] == "west" || expected[1] == "south") {
        turned.insert(d.code);
      }
    } else {
      // A polar grid: the east value first, the north value 90 degrees further counter-clockwise seen from
      // above the pole (towards greater longitudes at the north pole, smaller at the south pole).
      ASSERT_TRUE(d.axes[0].meridian && d.axes[1].meridian && d.axes[0].pole != 0) << d.code;
      EXPECT_EQ(shown, (std::vector<std::string>{"east", "north"})) << d.code;
      const int pole = d.axes[0].pole;
      double turn = *d.axes[1].meridian - *d.axes[0].meridian;
      turn -= 360 * std::round(turn / 360);
      const std::size_t east = turn == 90 * pole ? 0 : 1;
      ASSERT_EQ(std::fabs(turn), 90) << d.code;
      // Eleven kilometres from the pole along each axis's meridian (the polar grids are on Greenwich).
      const engine::Coord2 at_pole = projected_at(*facade, 90.0 * pole, 0, ok);
      for (std::size_t i = 0; i < 2; ++i) {
        const engine::Coord2 p = projected_at(*facade, (90 - 0.1) * pole, *d.axes[i].meridian, ok);
        ASSERT_TRUE(ok) << d.code;
        const double along = i == east ? p.x - at_pole.x : p.y - at_pole.y;
        const double across = i == east ? p.y - at_pole.y : p.x - at_pole.x;
        EXPECT_GT(along, 10000) << d.code << " axis " << i;
        EXPECT_LT(std::fabs(across), 1e-6 * along) << d.code << " axis " << i;
      }
      polar.insert(d.code);
    }
    ++checked;
  }
  std::ostringstream names;
  for (const std::string& code : refused) names << code << " ";
  EXPECT_EQ(refused, (std::set<std::string>{"22300", "32600", "32700", "3785"})) << names.str();
  // The Gusterberg and St. Stephen grids among the grids counted west or south.
  EXPECT_TRUE(turned.count("8044") == 1 && turned.count("8045") == 1 && turned.count("2046") == 1);
  EXPECT_GE(turned.size(), 50u);
  EXPECT_GE(polar.size(), 40u);
  EXPECT_GT(checked, 5000u);
}

}  // namespace
}  // namespace meridra::db
