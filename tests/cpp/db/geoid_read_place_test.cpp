// A geoid recorded on another datum than a compound CRS's horizontal one is read where the best datum shift
// of records puts the point on that datum, at the ellipsoidal height that shift gives there: the one the
// transformer between the geographic CRSs alone takes at the point. A ballpark to that datum stands in only
// where no record reaches it; beside a record it put OSGB36 points over 100 m from their place on ETRS89
// (OSGM02 read there), and a route of records ranked by its direct route alone took NAD83(HARN) to WGS 84
// (1) (2 m) for (3) (1 m), half a metre to a metre off in the ellipsoidal height on NAD83(HARN).
//
// The expected values come from the seven-parameter formulas of IOGP Guidance Note 7-2 with the records'
// parameters read from the EPSG dataset, and from N interpolated by hand in the synthetic grids.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataset_heights.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "guidance_formulas.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::kRadiansPerDegree;

std::optional<transformer::Facade> facade(const std::string& from, const std::string& to) {
  auto source = crs_record_by_code(embedded(), "EPSG", from);
  auto target = crs_record_by_code(embedded(), "EPSG", to);
  if (!source.ok() || !target.ok()) return std::nullopt;
  auto built = transformer::build_facade(*source, *target, nullptr, crs::OperationOptions{}, &embedded());
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

std::string method_of(const std::string& op) {
  const SqlRows rows =
      testing::dataset_rows("SELECT coord_op_method_code FROM epsg_coordoperation WHERE coord_op_code = " + op);
  return rows.empty() ? "" : column_text(rows[0], 0).value_or("");
}

// A GTX grid of 0.01 degree nodes (about a kilometre) whose neighbouring nodes differ by up to 2.75 m:
// a point read 100 m from its place gets a geoid height centimetres off.
struct FineGrid {
  double south, west;
  static constexpr double kStep = 0.01;
  static constexpr int kRows = 100, kCols = 100;

  static double node(int i, int j) { return 45.0 + ((i * 7 + j * 13) % 23) / 8.0; }

  std::vector<std::uint8_t> gtx() const {
    std::vector<float> values;
    for (int i = 0; i < kRows; ++i) {
      for (int j = 0; j < kCols; ++j) values.push_back(static_cast<float>(node(i, j)));
    }
    return testing::gtx_bytes(south, west, kStep, kRows, kCols, values);
  }

  // Between the four nodes around the point.
  double value(double lon, double lat) const {
    const double fi = (lat - south) / kStep, fj = (lon - west) / kStep;
    const int i = static_cast<int>(fi), j = static_cast<int>(fj);
    const double a = fi - i, b = fj - j;
    return (1 - a) * (1 - b) * node(i, j) + (1 - a) * b * node(i, j + 1) + a * (1 - b) * node(i + 1, j) +
           a * b * node(i + 1, j + 1);
  }
};

// At three points of OSGB36 at an ODN height of 60 m: WGS 84 3D latitude, longitude and height, and back.
void check_odn_points(const transformer::Facade& projected, const transformer::Facade& forward,
                      const transformer::Facade& reverse, const FineGrid& grid) {
  const testing::DatasetEllipsoid airy = testing::dataset_ellipsoid("4277");
  const testing::DatasetEllipsoid grs80 = testing::dataset_ellipsoid("4937");
  const testing::DatasetEllipsoid wgs84 = testing::dataset_ellipsoid("4979");
  constexpr double kHeight = 60.0;
  const std::vector<std::array<double, 2>> points{{-1.8904, 52.4862}, {-2.13, 52.27}, {-1.66, 52.83}};
  for (const auto& [lon, lat] : points) {
    SCOPED_TRACE(std::to_string(lon) + " " + std::to_string(lat));
    const auto en = projected.transform_3d(lon, lat, 0);
    ASSERT_TRUE(en.ok());
    const testing::Xyz shifted = testing::seven_parameter_xyz(
        "1314", testing::geocentric(airy, lon * kRadiansPerDegree, lat * kRadiansPerDegree, kHeight), false);
    const std::array<double, 2> on_etrs89 = testing::geodetic(grs80, shifted);
    const std::array<double, 2> on_wgs84 = testing::geodetic(wgs84, shifted);
    const double n = grid.value(on_etrs89[0] / kRadiansPerDegree, on_etrs89[1] / kRadiansPerDegree);
    // The ballpark keeps OSGB36's latitude and longitude on ETRS89.
    ASSERT_GT(std::fabs(n - grid.value(lon, lat)), 0.02) << "the case's premise";
    const auto got = forward.transform_3d(en->x, en->y, kHeight);
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_NEAR(got->z, kHeight + n, 1e-3) << forward.last_operation().value_or("");
    // The direct shift runs at the height at hand: a few millimetres across the geoid's 47 m.
    EXPECT_NEAR(got->x, on_wgs84[0] / kRadiansPerDegree, 1e-6);
    EXPECT_NEAR(got->y, on_wgs84[1] / kRadiansPerDegree, 1e-6);
    for (const bool inverse : {true, false}) {
      const auto back = inverse ? forward.transform_3d(got->x, got->y, got->z, transformer::PointCall{true, false})
                                : reverse.transform_3d(got->x, got->y, got->z);
      ASSERT_TRUE(back.ok());
      EXPECT_NEAR(back->x, en->x, 0.01) << (inverse ? "inverse" : "reverse");
      EXPECT_NEAR(back->y, en->y, 0.01) << (inverse ? "inverse" : "reverse");
      EXPECT_NEAR(back->z, kHeight, 1e-3) << (inverse ? "inverse" : "reverse");
    }
  }
}

using GeoidReadPlace = testing::GridDirectory;

// OSGB36 / British National Grid + ODN height (EPSG:7405), whose ODN heights EPSG records from ETRS89
// and ETRS89-GBR [OSNet v2009] only (OSGM02, OSGM15), to WGS 84 3D, with each record's grid alone: the
// geoid is read at the point on ETRS89 that OSGB36 to WGS 84 (6) (EPSG 1314, position vector, 2 m) and
// the null shift from WGS 84 give, and the height is H + N there; the point comes back by the inverse and
// by the transformer the other way.
TEST_F(GeoidReadPlace, OdnHeightsReadTheGeoidWhereTheRecordsPutThePointOnEtrs89) {
  const FineGrid grid{52.0, -2.5};
  ASSERT_EQ(method_of("1314"), "9606");
  std::optional<transformer::Facade> projected = facade("4277", "27700");
  ASSERT_TRUE(projected.has_value());
  std::size_t models = 0;
  for (const testing::DatasetGridOperation& record : testing::geoid_records()) {
    if (testing::vertical_of(record.target) != "5701") continue;
    SCOPED_TRACE(record.code + " " + record.name);
    ++models;
    for (const std::string& file : record.files) write(file, grid.gtx());
    std::optional<transformer::Facade> forward = facade("7405", "4979"), reverse = facade("4979", "7405");
    ASSERT_TRUE(forward.has_value() && reverse.has_value());
    check_odn_points(*projected, *forward, *reverse, grid);
    for (const std::string& file : record.files) remove(file);
  }
  EXPECT_GE(models, 2u);
}

// WGS 84 3D to NAD83 + NAVD88 height (EPSG:5498), and to NAVD88 height alone (EPSG:5703), with only one of
// the NAD83(HARN) geoid records' grids (9160 to 9167, GEOID99 by region), at the middle of each record's
// area: the ellipsoidal height on NAD83(HARN) is the one NAD83(HARN) to WGS 84 (3) (EPSG 1901, coordinate
// frame, 1 m) gives, run backwards, and H = h - N at the point it gives on NAD83(HARN); the point comes
// back both ways.
TEST_F(GeoidReadPlace, NavdHeightsFromWgs84TakeTheBestShiftToNad83Harn) {
  ASSERT_EQ(method_of("1901"), "9607");
  const testing::DatasetEllipsoid wgs84 = testing::dataset_ellipsoid("4979");
  const testing::DatasetEllipsoid grs80 = testing::dataset_ellipsoid("4957");
  constexpr double kHeight = 100.0;
  std::size_t records = 0;
  for (const testing::DatasetGridOperation& record : testing::geoid_records()) {
    const int code = std::stoi(record.code);
    if (code < 9160 || code > 9167) continue;
    SCOPED_TRACE(record.code + " " + record.name);
    ++records;
    for (const std::string& file : record.files) write(file, testing::published_grid(record, file));
    std::optional<transformer::Facade> forward = facade("4979", "5498"), reverse = facade("5498", "4979");
    ASSERT_TRUE(forward.has_value() && reverse.has_value());
    const double lon = record.lon, lat = record.lat;
    const testing::Xyz on_harn = testing::seven_parameter_reverse_xyz(
        "1901", testing::geocentric(wgs84, lon * kRadiansPerDegree, lat * kRadiansPerDegree, kHeight), true);
    const std::array<double, 2> at = testing::geodetic(grs80, on_harn);
    const double h = testing::ellipsoidal_height(grs80, on_harn, at[1]);
    const double expected = h - testing::world_value(at[0] / kRadiansPerDegree, at[1] / kRadiansPerDegree);
    const auto got = forward->transform_3d(lon, lat, kHeight);
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_NEAR(got->z, expected, 1e-3) << forward->last_operation().value_or("");
    // NAVD88 height alone takes the same record and shift there.
    const std::optional<transformer::Facade> alone = facade("4979", "5703");
    ASSERT_TRUE(alone.has_value());
    const auto height = alone->transform_3d(lon, lat, kHeight);
    ASSERT_TRUE(height.ok()) << height.error().text();
    EXPECT_NEAR(height->z, expected, 1e-3) << alone->last_operation().value_or("");
    for (const bool inverse : {true, false}) {
      const auto back = inverse ? forward->transform_3d(got->x, got->y, got->z, transformer::PointCall{true, false})
                                : reverse->transform_3d(got->x, got->y, got->z);
      ASSERT_TRUE(back.ok());
      EXPECT_NEAR(back->x, lon, 1e-7) << (inverse ? "inverse" : "reverse");
      EXPECT_NEAR(back->y, lat, 1e-7) << (inverse ? "inverse" : "reverse");
      EXPECT_NEAR(back->z, kHeight, 1e-3) << (inverse ? "inverse" : "reverse");
    }
    for (const std::string& file : record.files) remove(file);
  }
  EXPECT_EQ(records, 8u);
}

}  // namespace
}  // namespace meridra::db
