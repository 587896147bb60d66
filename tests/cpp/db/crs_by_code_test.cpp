// CRSs of the embedded database by EPSG code: kind, name, identifier, PROJ text, axes, datum and area of
// use, for geographic, geocentric, projected (UTM, national grids, Web Mercator), vertical and compound
// CRSs; codes that name no CRS; and a compound CRS that refers to itself.
#include "db/crs_by_code.hpp"

#include <gtest/gtest.h>

#include <set>

#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "db/crs_failure.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using crs::AxisDirection;
using crs::CrsKind;
using testing::embedded;

crs::Crs epsg(std::uint32_t code) {
  auto found = crs_by_epsg_code(embedded(), code);
  EXPECT_TRUE(found.ok()) << code << ": " << (found.ok() ? "" : found.error().fmt());
  MERIDRA_INVARIANT(found.ok(), "the test's CRS code is in the database");
  return std::move(found).value();
}

std::string proj_text(const crs::Crs& crs) {
  auto text = crs::to_proj_string(crs);
  return text.ok() ? *text : "(" + text.error().fmt() + ")";
}

struct Expected {
  std::uint32_t code;
  CrsKind kind;
  const char* name;
  const char* proj;
  const char* area;  // area name of the usage
  double west, south, east, north;
};

TEST(CrsByCode, KindsNamesTextsAndAreas) {
  const Expected cases[] = {
      {4326, CrsKind::Geographic, "WGS 84", "+proj=longlat +datum=WGS84 +no_defs +type=crs", "World.", -180, -90, 180,
       90},
      {4978, CrsKind::Geocentric, "WGS 84", "+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs", "World.", -180,
       -90, 180, 90},
      {32631, CrsKind::Projected, "WGS 84 / UTM zone 31N",
       "+proj=utm +zone=31 +datum=WGS84 +units=m +no_defs +type=crs", nullptr, 0, 0, 6, 84},
      {27700, CrsKind::Projected, "OSGB36 / British National Grid",
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy +units=m +no_defs "
       "+type=crs",
       nullptr, -9.01, 49.75, 2.01, 61.01},
      {3857, CrsKind::Projected, "WGS 84 / Pseudo-Mercator",
       "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs +type=crs",
       "World between 85.06°S and 85.06°N.", -180, -85.06, 180, 85.06},
      {2154, CrsKind::Projected, "ETRS89-FRA [RGF93 v1] / Lambert-93",
       "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80 +units=m +no_defs "
       "+type=crs",
       nullptr, -9.86, 41.15, 10.38, 51.56},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.code);
    const crs::Crs c = epsg(e.code);
    EXPECT_EQ(c.kind(), e.kind);
    EXPECT_EQ(c.name(), e.name);
    ASSERT_TRUE(c.identifier().has_value());
    EXPECT_EQ(c.identifier()->authority, "EPSG");
    EXPECT_EQ(c.identifier()->code, std::to_string(e.code));
    // The same CRS as the text the database should give (the writer orders its keys its own way).
    auto expected = crs::parse_proj_string(e.proj);
    ASSERT_TRUE(expected.ok());
    EXPECT_TRUE(crs::Crs::is_equivalent(c, *expected)) << proj_text(c);
    ASSERT_TRUE(c.usage() != nullptr && c.usage()->has_value());
    const crs::Usage& u = **c.usage();
    if (e.area != nullptr) EXPECT_EQ(u.area, e.area);
    EXPECT_EQ((crs::GeoBox{u.west, u.south, u.east, u.north}), (crs::GeoBox{e.west, e.south, e.east, e.north}));
  }
}

TEST(CrsByCode, GeodeticCrsCarriesTheDatumRecordAndWorldArea) {
  const crs::Crs wgs84 = epsg(4326);
  const crs::GeodeticCrs& g = *wgs84.as_geodetic();
  EXPECT_EQ(g.datum.name, "World Geodetic System 1984 ensemble");
  EXPECT_EQ(g.datum.ellipsoid_name, "WGS 84");
  ASSERT_TRUE(g.datum.ensemble.has_value());
  EXPECT_EQ(g.datum.ensemble->accuracy, 2.0);
  EXPECT_EQ(g.datum.ensemble->members.front().identifier, (crs::Identifier{"EPSG", "1166"}));
  EXPECT_EQ(wgs84.axis_at(0)->direction, AxisDirection::North);
  EXPECT_EQ(wgs84.axis_at(1)->direction, AxisDirection::East);
  // WGS 84 shows the world as its area, whatever extent its usage row names.
  EXPECT_EQ((*wgs84.usage())->scope, "Horizontal component of 3D system.");
}

TEST(CrsByCode, ProjectedCrsBaseAndAxes) {
  const crs::Crs utm = epsg(32631);
  const crs::ProjectedCrs& p = *utm.as_projected();
  EXPECT_EQ(p.base.name, "WGS 84");
  EXPECT_EQ(p.base.identifier, (crs::Identifier{"EPSG", "4326"}));
  EXPECT_EQ(utm.axis_at(0)->name, "Easting");
  EXPECT_EQ(utm.axis_at(0)->unit_name, "metre");
  EXPECT_EQ(utm.axis_at(1)->direction, AxisDirection::North);
  // The Pseudo-Mercator's datum is WGS 84 on its ellipsoid, though its text states the sphere its map is
  // computed on: geodetic latitudes on that sphere would be geocentric ones on WGS 84.
  const crs::Crs web = epsg(3857);
  const crs::GeodeticDatum& d = web.as_projected()->base.datum;
  EXPECT_EQ(d.ellipsoid.a, 6378137.0);
  EXPECT_NEAR(d.ellipsoid.rf, 298.257223563, 1e-9);
  EXPECT_EQ(d.name, "World Geodetic System 1984 ensemble");
  EXPECT_EQ(d.ellipsoid_name, "WGS 84");
  // Of two usages, the one for large-scale work.
  const crs::Crs finland = epsg(2393);
  EXPECT_EQ((*finland.usage())->scope, "Engineering survey, topographic mapping (large scale).");
  EXPECT_EQ((*finland.usage())->west, 25.5);
}

TEST(CrsByCode, VerticalAndCompoundCrss) {
  const crs::Crs odn = epsg(5701);
  ASSERT_EQ(odn.kind(), CrsKind::Vertical);
  EXPECT_EQ(odn.name(), "ODN height");
  EXPECT_EQ(odn.as_vertical()->datum.identifier, (crs::Identifier{"EPSG", "5101"}));
  EXPECT_EQ(odn.as_vertical()->datum.name, "Ordnance Datum Newlyn");
  EXPECT_EQ(odn.axis_at(0)->name, "Gravity-related height");
  EXPECT_EQ(odn.axis_at(0)->direction, AxisDirection::Up);
  EXPECT_EQ(odn.axis_at(0)->unit_name, "metre");
  EXPECT_EQ((*odn.usage())->area,
            "United Kingdom (UK) - Great Britain onshore - England and Wales - mainland; Scotland - mainland and Inner "
            "Hebrides.");
  const crs::Crs depth = epsg(6358);
  EXPECT_EQ(depth.axis_at(0)->name, "Depth");
  EXPECT_EQ(depth.axis_at(0)->direction, AxisDirection::Down);
  const crs::Crs compound = epsg(7405);
  ASSERT_EQ(compound.kind(), CrsKind::Compound);
  EXPECT_EQ(compound.name(), "OSGB36 / British National Grid + ODN height");
  const auto& parts = compound.as_compound()->components;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].identifier(), (crs::Identifier{"EPSG", "27700"}));
  EXPECT_EQ(parts[1].identifier(), (crs::Identifier{"EPSG", "5701"}));
  // Its axes are those of its parts, one after the other.
  ASSERT_EQ(compound.axis_count(), 3u);
  EXPECT_EQ(compound.axis_at(0)->direction, AxisDirection::East);
  EXPECT_EQ(compound.axis_at(1)->direction, AxisDirection::North);
  EXPECT_EQ(compound.axis_at(2)->name, "Gravity-related height");
  EXPECT_FALSE(compound.axis_at(3).has_value());
}

// EPSG:4979 (WGS 84 geographic 3D) has the ellipsoidal height as its third axis; EPSG:4326 has two.
TEST(CrsByCode, GeographicThreeDimensionalCrsHasItsHeightAxis) {
  const crs::Crs three_d = epsg(4979);
  ASSERT_EQ(three_d.axis_count(), 3u);
  EXPECT_EQ(three_d.axis_at(0)->direction, AxisDirection::North);
  EXPECT_EQ(three_d.axis_at(1)->direction, AxisDirection::East);
  EXPECT_EQ(three_d.axis_at(2)->name, "Ellipsoidal height");
  EXPECT_EQ(three_d.axis_at(2)->direction, AxisDirection::Up);
  EXPECT_EQ(three_d.axis_at(2)->unit_name, "metre");
  EXPECT_EQ(epsg(4326).axis_count(), 2u);
}

// Every vertical CRS of the dataset is built and has the extent its usage row names as its area of use.
TEST(CrsByCode, EveryVerticalCrsHasTheExtentOfItsUsage) {
  auto rows = embedded().query(
      "SELECT v.code, e.west_lon, e.south_lat, e.east_lon, e.north_lat FROM vertical_crs v JOIN usage u ON "
      "u.object_table_name = 'vertical_crs' AND u.object_auth_name = 'EPSG' AND u.object_code = v.code JOIN extent e "
      "ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code");
  ASSERT_TRUE(rows.ok());
  std::set<std::string> codes;
  for (const SqlRow& row : *rows) codes.insert(*column_text(row, 0));
  auto count = embedded().query("SELECT count(*) FROM vertical_crs");
  EXPECT_EQ(std::to_string(codes.size()), column_text(count->front(), 0));
  for (const std::string& code : codes) {
    auto crs = crs_by_epsg_code(embedded(), static_cast<std::uint32_t>(std::stoul(code)));
    ASSERT_TRUE(crs.ok()) << code;
    auto area = embedded().area_of_use("EPSG", code);
    ASSERT_TRUE(area.ok() && area->has_value()) << code;
    // One of the CRS's usage rows gave the box (the first one).
    bool found = false;
    for (const SqlRow& row : *rows) {
      if (column_text(row, 0) != code) continue;
      found = found || ((*area)->west == *column_number(row, 1) && (*area)->south == *column_number(row, 2) &&
                        (*area)->east == *column_number(row, 3) && (*area)->north == *column_number(row, 4));
    }
    EXPECT_TRUE(found) << code;
  }
}

TEST(CrsByCode, CodesThatNameNoCrs) {
  for (std::string_view code : {"0", "999999", "", "-4326", "43 26", "1314"}) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    ASSERT_FALSE(found.ok()) << code;
    EXPECT_EQ(found.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid) << code;
  }
  EXPECT_EQ(crs_by_epsg_code(embedded(), 0).error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
}

// The message says why a code gives no CRS, from the dataset's own facts: 6326 is the datum of WGS 84,
// 7030 its ellipsoid, 9102 the degree; 5800 an engineering CRS, 8820 and 8821 compound CRSs of them; 3785
// was replaced by 3857 in 2009, 3315 by the four zones 3986-3989; 22300 is projected with the Tunisia
// Mining Grid, which is no map projection.
TEST(CrsByCode, MessagesSayWhyACodeGivesNoCrs) {
  using engine::OpErrorKind;
  const struct {
    std::uint32_t code;
    OpErrorKind kind;
    const char* text;
  } cases[] = {
      {99999, OpErrorKind::FileNotFoundOrInvalid, "EPSG:99999 is not in the EPSG dataset (v12.057)"},
      {6326, OpErrorKind::FileNotFoundOrInvalid,
       "EPSG:6326 is not a CRS in the EPSG dataset: it is the code of a geodetic datum (World Geodetic System 1984 "
       "ensemble)"},
      {7030, OpErrorKind::FileNotFoundOrInvalid,
       "EPSG:7030 is not a CRS in the EPSG dataset: it is the code of an ellipsoid (WGS 84)"},
      {9102, OpErrorKind::FileNotFoundOrInvalid,
       "EPSG:9102 is not a CRS in the EPSG dataset: it is the code of a unit of measure (degree)"},
      {5800, OpErrorKind::NotSupported,
       "EPSG:5800 (Astra Minas Grid) is an engineering CRS, which meridra does not support"},
      // The dataset's example wellbore CRSs are compound CRSs of engineering CRSs; 8821 is also the code of
      // the parameter "Latitude of false origin", which it was said to be.
      {8820, OpErrorKind::NotSupported,
       "EPSG:8820 (EPSG example wellbore local cubic CRS - true north) is a compound CRS whose part EPSG:8377 "
       "(EPSG example wellbore local horizontal CRS - true north) is an engineering CRS, which meridra does not "
       "support"},
      {8821, OpErrorKind::NotSupported,
       "EPSG:8821 (EPSG example wellbore local cubic CRS - grid north (ft)) is a compound CRS whose part "
       "EPSG:8896 (EPSG example wellbore local horizontal CRS - grid north (ft)) is an engineering CRS, which "
       "meridra does not support"},
      {3785, OpErrorKind::Other,
       "EPSG:3785 (Popular Visualisation CRS / Mercator) is deprecated in the EPSG dataset, replaced by EPSG:3857; "
       "the conversion method Mercator (1SP) (Spherical) is not supported"},
      {22300, OpErrorKind::Other,
       "EPSG:22300 (Carthage (Paris) / Tunisia Mining Grid): the conversion method Tunisia Mining Grid is not "
       "supported"},
  };
  for (const auto& c : cases) {
    auto found = crs_by_epsg_code(embedded(), c.code);
    ASSERT_FALSE(found.ok()) << c.code;
    EXPECT_EQ(found.error().kind(), c.kind) << c.code;
    EXPECT_EQ(found.error().fmt(), c.text);
  }
  // A deprecated CRS that can be built is built; the dataset's replacements are only named on a failure.
  EXPECT_TRUE(crs_by_epsg_code(embedded(), 3315).ok());
  engine::OpError other(engine::OpErrorKind::Other);
  EXPECT_EQ(explain_crs_failure(embedded(), "3315", other).fmt(),
            "EPSG:3315 (Katanga 1955 / Katanga TM) is deprecated in the EPSG dataset, replaced by EPSG:3986, "
            "EPSG:3987, EPSG:3988 or EPSG:3989; other error");
}

TEST(CrsByCode, SelfReferringCompoundCrsIsRefusedNotFollowed) {
  auto db = testing::database_of({
      "CREATE TABLE geodetic_crs (auth_name TEXT, code INTEGER, name TEXT, type TEXT, datum_code INTEGER)",
      "CREATE TABLE projected_crs (auth_name TEXT, code INTEGER, name TEXT, geodetic_crs_code INTEGER, "
      "conversion_code INTEGER)",
      "CREATE TABLE vertical_crs (auth_name TEXT, code INTEGER, name TEXT, coordinate_system_auth_name TEXT, "
      "coordinate_system_code INTEGER, datum_auth_name TEXT, datum_code INTEGER)",
      "CREATE TABLE compound_crs (auth_name TEXT, code INTEGER, name TEXT, horiz_crs_auth_name TEXT, horiz_crs_code "
      "INTEGER, vertical_crs_auth_name TEXT, vertical_crs_code INTEGER)",
      "INSERT INTO compound_crs VALUES ('EPSG', 1, 'loop', 'EPSG', 1, 'EPSG', 1)",
  });
  auto found = crs_record_by_code(*db, "EPSG", "1");
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
}

}  // namespace
}  // namespace meridra::db
