// Every projected CRS of the dataset goes forward and back to the same place: from its base CRS (in the
// base's own angular unit and from its prime meridian) to the grid and back, at the corners, the middle and
// two inner points of its area of use, the longitude (on the parallel) and the latitude come back within
// 1e-9 degrees. The Laborde grids of Madagascar came back 1e-6 degrees off and the Krovak Modified 3e-8
// degrees west of its area, through reverse formulas that only approached the forward.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "projected_fixture.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::projected_codes;

constexpr double kPi = 3.141592653589793;

// The Colombia Urban reverse of the guidance is a closed form that stands in for the forward's inverse by
// using two constants of the origin where the forward has the point's own: it comes back within 6e-9
// degrees (0.6 mm) over the cities' areas.
constexpr double kColombiaUrbanTolerance = 1e-8;
constexpr double kTolerance = 1e-9;

// Corners, middle and two inner points of an area (degrees of Greenwich), as (longitude, latitude).
std::vector<std::pair<double, double>> points_of(const crs::Usage& area) {
  const double east = area.east < area.west ? area.east + 360 : area.east;
  std::vector<std::pair<double, double>> out;
  for (const auto& [fx, fy] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0},
                               std::pair{0.5, 0.5}, std::pair{0.3, 0.63}, std::pair{0.8, 0.2}}) {
    double lon = area.west + fx * (east - area.west);
    if (lon > 180) lon -= 360;
    out.emplace_back(lon, area.south + fy * (area.north - area.south));
  }
  return out;
}

TEST(ProjectedRoundTrip, EveryCrsComesBackWithinItsArea) {
  const std::vector<std::string> codes = projected_codes();
  EXPECT_GT(codes.size(), 5000u);
  std::set<std::string> refused;
  std::size_t checked = 0;
  for (const std::string& code : codes) {
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    if (!crs.ok()) {
      refused.insert(code);
      continue;
    }
    const crs::ProjectedCrs* projected = crs->as_projected();
    ASSERT_NE(projected, nullptr) << code;
    const auto* usage = crs->usage();
    if (usage == nullptr || !usage->has_value()) continue;
    auto base = crs->base_crs();
    ASSERT_TRUE(base.has_value()) << code;
    auto facade = transformer::build_facade(*base, *crs, nullptr, crs::OperationOptions{}, nullptr);
    ASSERT_TRUE(facade.ok()) << code;
    // The base's values: its angular unit, longitudes from its prime meridian.
    const double unit = projected->base.coordinate_system.axes.at(0).unit.factor / (kPi / 180);
    const double meridian = projected->base.datum.prime_meridian.longitude * 180 / kPi;
    const double tolerance = projected->conversion.name == "Colombia Urban" ? kColombiaUrbanTolerance : kTolerance;
    for (const auto& [lon, lat] : points_of(**usage)) {
      double from_meridian = lon - meridian;
      if (from_meridian < -180) from_meridian += 360;
      if (from_meridian > 180) from_meridian -= 360;
      auto grid = facade->transform_2d(from_meridian / unit, lat / unit);
      // Corners on a pole or at the antimeridian lie outside some projections' domains.
      if (!grid.ok()) continue;
      auto back = facade->transform_2d(grid->x, grid->y, transformer::PointCall{true, false});
      ASSERT_TRUE(back.ok()) << code << " " << projected->conversion.name << " at " << lon << " " << lat;
      double dlon = (back->x * unit - from_meridian);
      dlon -= 360 * std::round(dlon / 360);
      const double along_parallel = std::fabs(dlon) * std::cos(lat * kPi / 180);
      EXPECT_LE(along_parallel, tolerance)
          << code << " " << projected->conversion.name << " at " << lon << " " << lat;
      EXPECT_LE(std::fabs(back->y * unit - lat), tolerance)
          << code << " " << projected->conversion.name << " at " << lon << " " << lat;
      ++checked;
    }
  }
  // Refused by design: the Tunisia Mining Grid (a grid of numbered squares, no projection), the UTM grid
  // systems of each hemisphere (a zone per longitude, no single projection) and the deprecated Popular
  // Visualisation CRS, whose spherical Mercator of an ellipsoid's coordinates EPSG:3857 replaces.
  std::ostringstream names;
  for (const std::string& code : refused) names << code << " ";
  EXPECT_EQ(refused, (std::set<std::string>{"22300", "32600", "32700", "3785"})) << names.str();
  EXPECT_GT(checked, 30000u);
}

}  // namespace
}  // namespace meridra::db
