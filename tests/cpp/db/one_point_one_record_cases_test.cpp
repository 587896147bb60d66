// The twins of a height take one record at a point: a vertical CRS, the compound CRSs on it, its depth, and
// the geographic CRSs of one datum in either axis order. With every height grid of the dataset written, each
// a field of its own (distinct_height_grids.hpp), the record a transformer takes shows in the height it
// gives. Which record is the right one is argued from the dataset at each case (accuracy, area, supersession);
// the expected height is H = h' - N, N the field of that record's file at the point on the record's datum, h'
// the ellipsoidal height there: each datum here meets WGS 84 by a record of translations of zero (read from
// the dataset), so the point moves from one ellipsoid to the other through geocentric coordinates.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "distinct_height_grids.hpp"
#include "guidance_formulas.hpp"
#include "other_datum_heights.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::kRadiansPerDegree;

constexpr double kHeight = 100.0;

// The point (degrees) and ellipsoidal height on `to`'s ellipsoid of a point of `from`'s, moved by `record`,
// a shift by geocentric translations of zero between the two datums: through geocentric coordinates from
// one ellipsoid to the other.
struct OnDatum {
  double lon, lat, h;
};

OnDatum translated(const std::string& record, const std::string& from, const std::string& to, double lon,
                   double lat, double h) {
  // The case's premise.
  for (int parameter : {8605, 8606, 8607}) EXPECT_EQ(testing::record_parameter(record, parameter), 0.0) << record;
  const testing::DatasetEllipsoid a = testing::dataset_ellipsoid(from), b = testing::dataset_ellipsoid(to);
  const testing::Xyz p = testing::geocentric(a, lon * kRadiansPerDegree, lat * kRadiansPerDegree, h);
  const std::array<double, 2> at = testing::geodetic(b, p);
  return {at[0] / kRadiansPerDegree, at[1] / kRadiansPerDegree, testing::ellipsoidal_height(b, p, at[1])};
}

// The middle of an object's area in the dataset.
std::array<double, 2> middle_of(const std::string& table, const std::string& code) {
  const std::optional<testing::Box> box = testing::dataset_box(table, code);
  EXPECT_TRUE(box.has_value()) << code;
  if (!box.has_value()) return {NAN, NAN};
  return {(box->west + box->east) / 2, (box->south + box->north) / 2};
}

// The height (in the target's unit and direction) each target gives from `source` at the point, against
// `metres`, the height expected in metres up.
void expect_heights(const std::string& source, const std::vector<std::string>& targets, double lon, double lat,
                    double metres, const std::string& vertical_of_targets) {
  for (const std::string& target : targets) {
    SCOPED_TRACE(source + " to " + target);
    const std::optional<transformer::Facade> f = testing::facade_between(source, target);
    ASSERT_TRUE(f.has_value());
    const auto got = f->transform_3d(lon, lat, kHeight);
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_NEAR(got->z, metres / testing::metres_up_per_unit(vertical_of_targets), 1e-6)
        << f->last_operation().value_or("");
  }
}

using OnePointOneRecordCases = testing::DistinctHeightGrids;

// ODN heights from WGS 84 3D in Great Britain: EPSG records OSGM15 from ETRS89-GBR [OSNet v2009] (7711,
// 0.008 m) and OSGM02 from ETRS89 (10021, 0.02 m), which the dataset marks as superseded by 7711; each datum
// meets WGS 84 by a record of 1 m. OSGM15 is the more accurate and the current one, for ODN height alone and
// for the WSPG Grid + ODN height (whose datum meets ETRS89-GBR only), where the compound CRS took OSGM02.
TEST_F(OnePointOneRecordCases, OdnHeightsTakeOsgm15) {
  const auto [lon, lat] = middle_of("epsg_coordinatereferencesystem", "10864");
  const OnDatum at = translated("11011", "4979", "11008", lon, lat, kHeight);
  const double h = at.h - field("OSTN15_OSGM15_GB.txt", at.lon, at.lat);
  expect_heights("4979", {"5701", "10864"}, lon, lat, h, "5701");
}

// NGF-IGN69 heights from WGS 84 3D in France: RAF18 on RGF93 v2 (8885, 0.01 m) through RGF93 v2 to WGS 84
// (1 m) gives 1.01 m; RAF20 on RGF93 v2b (9876, 0.01 m) needs RGF93 v2 to v2b as well (1.015 m), RAF09 on
// RGF93 v2 (8371, 0.02 m) 1.02 m, ggf97a on RGF93 v1 (10000, 0.5 m) through RGF93 v1 to WGS 84 (1 m) 1.5 m.
// RAF18 for NGF-IGN69 height and for RGF93 v1 / Lambert-93 + NGF-IGN69 height alike, which took ggf97a.
TEST_F(OnePointOneRecordCases, NgfIgn69HeightsTakeRaf18) {
  const auto [lon, lat] = middle_of("epsg_coordoperation", "8885");
  const OnDatum at = translated("9791", "4979", "9776", lon, lat, kHeight);
  const double h = at.h - field("RAF18.mnt", at.lon, at.lat);
  expect_heights("4979", {"5720", "5698"}, lon, lat, h, "5720");
}

// NAVD88 heights from WGS 84 3D in the conterminous states: EPSG marks GEOID99 on NAD83(HARN) (9160-9167) as
// superseded by GEOID03, GEOID03 by GEOID09, GEOID09 by GEOID12B on NAD83(2011), GEOID12B by GEOID18 (9229,
// 0.015 m): the current model, and the most accurate record, reached through NAD83(2011) to WGS 84 (2 m),
// where NAD83(HARN) to WGS 84 (3) (1 m) reaches the superseded one. GEOID18 for NAVD88 height in metres and in
// US feet, NAD83 + NAVD88 height and NAD83 / Florida North (ftUS) + NAVD88 height (ftUS) alike, which took
// two different models.
TEST_F(OnePointOneRecordCases, NavdHeightsTakeGeoid18) {
  // The middles of GEOID18's area and of the Florida North zone's.
  for (const auto& [lon, lat] :
       {middle_of("epsg_coordoperation", "9229"), middle_of("epsg_coordinatereferencesystem", "8725")}) {
    SCOPED_TRACE(std::to_string(lon) + " " + std::to_string(lat));
    const OnDatum at = translated("9774", "4979", "6319", lon, lat, kHeight);
    const double h = at.h - field("g2018u0.bin", at.lon, at.lat);
    expect_heights("4979", {"5703", "5498"}, lon, lat, h, "5703");
    expect_heights("4979", {"6360", "8725"}, lon, lat, h, "6360");
  }
}

// NGNC08 heights in New Caledonia from RGNC15 3D in latitude-first order (EPSG:10309): EPSG records RANC15
// from its longitude-first twin (10319, from EPSG:10311, 0.03 m), on the same datum, so no datum shift is on
// the way; Ranc08 from RGNC91-93 (9352, 0.03 m) needs the shift between the two datums (1 m). RANC15 from
// either axis order, to NGNC08 height and to RGNC15 (lon-lat) + NGNC08 height, and from WGS 84 3D too.
TEST_F(OnePointOneRecordCases, RgncHeightsTakeRanc15InEitherAxisOrder) {
  const auto [lon, lat] = middle_of("epsg_coordoperation", "10319");
  const double h = kHeight - field("RANC15.tac", lon, lat);
  expect_heights("10309", {"9351", "10318"}, lon, lat, h, "9351");
  expect_heights("10311", {"9351", "10318"}, lon, lat, h, "9351");
  const OnDatum at = translated("10324", "4979", "10309", lon, lat, kHeight);
  expect_heights("4979", {"9351", "10318"}, lon, lat, at.h - field("RANC15.tac", at.lon, at.lat), "9351");
}

// Baltic 1957 heights and depths in Slovakia: the only model there is Slovakia's (8361, 0.03 m), which EPSG
// records from ETRS89-SVK [SKTRF09] to ETRS89-SVK + Baltic 1957 height; the Czech one (10567) holds Czechia
// only. From ETRS89 and WGS 84 3D the depth is the height's negative, where it was refused as outside
// Czechia.
TEST_F(OnePointOneRecordCases, BalticDepthsInSlovakiaTakeSlovakiasModel) {
  const auto [lon, lat] = middle_of("epsg_coordoperation", "8361");
  for (const std::string source : {"4937", "4979"}) {
    SCOPED_TRACE(source);
    // From ETRS89 through WGS 84, by ETRS89 to WGS 84 (1) (EPSG 1149) and ETRS89-SVK [SKTRF09] to WGS 84 (1).
    const OnDatum wgs84 = source == "4979" ? OnDatum{lon, lat, kHeight}
                                          : translated("1149", "4937", "4979", lon, lat, kHeight);
    const OnDatum at = translated("11083", "4979", "11075", wgs84.lon, wgs84.lat, wgs84.h);
    const double h = at.h - field("Slovakia_ETRS89h_to_Baltic1957.gtx", at.lon, at.lat);
    expect_heights(source, {"8357"}, lon, lat, h, "8357");
    expect_heights(source, {"8358"}, lon, lat, h, "8358");
  }
}

}  // namespace
}  // namespace meridra::db
