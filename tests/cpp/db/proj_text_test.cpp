// The PROJ CRS text of database CRSs: the datum part, the projection text from a conversion (slots, the
// method and parameter tables, units of lengths and angles, the UTM and Web Mercator shortcuts) and the
// units part.
#include "db/proj_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "common/numbers.hpp"
#include "crs/epsg_projection.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

TEST(DatumProjString, KeywordsAxesAndPrimeMeridians) {
  struct Case {
    const char* datum;
    const char* text;
  };
  const Case cases[] = {
      {"6326", "+datum=WGS84"},
      {"6269", "+datum=NAD83"},
      {"6258", "+ellps=GRS80"},
      {"6277", "+ellps=airy"},                            // Airy, Greenwich: no meridian part
      {"6008", "+ellps=clrk66"},                          // although the row has no inverse flattening
      {"1152", "+ellps=WGS84"},                           // WGS 84 ellipsoid, another datum
      {"6022", "+a=6378388 +rf=297"},                     // International 1924
      {"6035", "+a=6371000 +b=6371000"},                  // the authalic sphere
      {"6807", "+a=6378249.2 +b=6356515 +pm=paris"},      // 2.5969213 grads: the built-in paris meridian
  };
  for (const Case& c : cases) {
    auto text = datum_proj_string(embedded(), c.datum);
    ASSERT_TRUE(text.ok()) << c.datum;
    EXPECT_EQ(*text, c.text) << c.datum;
  }
  // The table's madrid lies about 2 arc-seconds west of EPSG's Madrid meridian, so the number is written.
  auto madrid = datum_proj_string(embedded(), "6903");
  ASSERT_TRUE(madrid.ok());
  EXPECT_NE(madrid->find(" +pm=-3.68737"), std::string::npos) << *madrid;
  // Paris RGS (2 20 13.95 E) is not the table's paris: a number.
  auto paris_rgs = datum_proj_string(embedded(), "6901");
  ASSERT_TRUE(paris_rgs.ok());
  EXPECT_EQ(paris_rgs->rfind("+a=6376523 +rf=308.64 +pm=2.3372083", 0), 0u) << *paris_rgs;
  EXPECT_EQ(datum_proj_string(embedded(), "9999999").error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
}

ConversionRecord conversion(std::string method, std::vector<ConversionParameterRecord> parameters) {
  return {"conversion", std::move(method), std::move(parameters)};
}

ConversionParameterRecord degrees(const char* name, double v) { return {name, v, "9102"}; }
ConversionParameterRecord metres(const char* name, double v) { return {name, v, "9001"}; }
ConversionParameterRecord unity(const char* name, double v) { return {name, v, "9201"}; }

ConversionRecord transverse_mercator(double lat0, double lon0, double k, double fe, double fn,
                                     const char* method = "Transverse Mercator") {
  return conversion(method, {degrees("Latitude of natural origin", lat0), degrees("Longitude of natural origin", lon0),
                             unity("Scale factor at natural origin", k), metres("False easting", fe),
                             metres("False northing", fn)});
}

std::string text_of(const ConversionRecord& c, std::string_view units = " +units=m",
                    std::string_view datum = "+datum=WGS84") {
  auto text = projection_proj_string(embedded(), c, datum, units);
  EXPECT_TRUE(text.ok()) << c.method_name;
  return text.ok() ? *text : "";
}

TEST(ProjectionProjString, UtmOnlyForExactZoneParameters) {
  EXPECT_EQ(text_of(transverse_mercator(0, 15, 0.9996, 500000, 0)),
            "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs");
  EXPECT_EQ(text_of(transverse_mercator(0, -69, 0.9996, 500000, 10000000)),
            "+proj=utm +zone=19 +south +datum=WGS84 +units=m +no_defs +type=crs");
  EXPECT_EQ(text_of(transverse_mercator(0, -177, 0.9996, 500000, 0)),
            "+proj=utm +zone=1 +datum=WGS84 +units=m +no_defs +type=crs");
  // Latitude of origin and false northing may be missing.
  EXPECT_EQ(text_of(conversion("Transverse Mercator", {degrees("Longitude of natural origin", 3),
                                                       unity("Scale factor at natural origin", 0.9996),
                                                       metres("False easting", 500000)})),
            "+proj=utm +zone=31 +datum=WGS84 +units=m +no_defs +type=crs");
  // A false easting of 500000 metres given in US survey feet is still a UTM zone; 1640416.667 US survey feet
  // are 0.1 mm more, computed with as they are.
  EXPECT_EQ(text_of(conversion("Transverse Mercator", {degrees("Longitude of natural origin", 3),
                                                       unity("Scale factor at natural origin", 0.9996),
                                                       {"False easting", 500000 * 3937.0 / 1200, "9003"}})),
            "+proj=utm +zone=31 +datum=WGS84 +units=m +no_defs +type=crs");
  EXPECT_EQ(text_of(conversion("Transverse Mercator", {degrees("Longitude of natural origin", 3),
                                                       unity("Scale factor at natural origin", 0.9996),
                                                       {"False easting", 1640416.667, "9003"}})),
            "+proj=tmerc +lon_0=3 +k_0=0.9996 +x_0=500000.00010160025 +datum=WGS84 +units=m +no_defs +type=crs");
  const std::string general[] = {
      text_of(transverse_mercator(0, 15, 0.9996, 500000, 0), " +units=us-ft"),
      text_of(transverse_mercator(0, 15, 0.9996, 500001, 0)),
      text_of(transverse_mercator(1, 15, 0.9996, 500000, 0)),
      text_of(transverse_mercator(0, 4, 0.9996, 500000, 0)),
      text_of(transverse_mercator(0, 183, 0.9996, 500000, 0)),  // zone 61
      text_of(conversion("Transverse Mercator", {degrees("Longitude of natural origin", 15),
                                                 unity("Scale factor at natural origin", 0.9996)})),
  };
  for (const std::string& text : general) EXPECT_EQ(text.rfind("+proj=tmerc ", 0), 0u) << text;
}

TEST(ProjectionProjString, FlagsSurviveTheUtmShortcut) {
  // South-orientated Transverse Mercator with UTM parameters is not a UTM zone: its axes point west and
  // south, which "+proj=utm" cannot say. Its grid counts W = FE - E' while PROJ turns the axes after adding
  // x_0, so x_0 is -FE.
  EXPECT_EQ(text_of(transverse_mercator(0, 27, 0.9996, 500000, 0, "Transverse Mercator (South Orientated)")),
            "+proj=tmerc +axis=wsu +lat_0=0 +lon_0=27 +k_0=0.9996 +x_0=-500000 +y_0=0 +datum=WGS84 +units=m +no_defs "
            "+type=crs");
  EXPECT_EQ(text_of(transverse_mercator(0, 25, 1, 0, 0, "Transverse Mercator (South Orientated)")),
            "+proj=tmerc +axis=wsu +lat_0=0 +lon_0=25 +k_0=1 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs +type=crs");
}

TEST(ProjectionProjString, SlotsMethodsAndUnits) {
  struct Case {
    ConversionRecord conversion;
    const char* text;
  };
  const Case cases[] = {
      // Written in slot order whatever the order of the parameters.
      {conversion("Transverse Mercator", {metres("False northing", -100000), metres("False easting", 400000),
                                          unity("Scale factor at natural origin", 0.9996012717),
                                          degrees("Longitude of natural origin", -2),
                                          degrees("Latitude of natural origin", 49)}),
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +datum=WGS84 +units=m +no_defs "
       "+type=crs"},
      {conversion("Hotine Oblique Mercator (variant A)",
                  {degrees("Latitude of projection centre", 4), degrees("Longitude of projection centre", 102.25),
                   degrees("Azimuth of initial line", 323.0257905),
                   degrees("Angle from Rectified to Skew Grid", 323.1301023611111),
                   unity("Scale factor on initial line", 0.99984), metres("False easting", 804671),
                   metres("False northing", 0)}),
       "+proj=omerc +no_uoff +lat_0=4 +lonc=102.25 +alpha=323.0257905 +gamma=323.1301023611111 +k=0.99984 "
       "+x_0=804671 +y_0=0 +datum=WGS84 +units=m +no_defs +type=crs"},
      {conversion("Lambert Azimuthal Equal Area (Spherical)",
                  {degrees("Latitude of natural origin", 45), degrees("Longitude of natural origin", -100),
                   metres("False easting", 0), metres("False northing", 0)}),
       "+proj=laea +R_A +lat_0=45 +lon_0=-100 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs +type=crs"},
      {conversion("Polar Stereographic (variant B)",
                  {degrees("Latitude of standard parallel", -71), degrees("Longitude of origin", 0),
                   metres("False easting", 0), metres("False northing", 0)}),
       "+proj=stere +lat_0=-90 +lon_0=0 +lat_ts=-71 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs +type=crs"},
      {conversion("Polar Stereographic (variant B)", {degrees("Longitude of origin", 0)}),
       "+proj=stere +lat_0=90 +lon_0=0 +datum=WGS84 +units=m +no_defs +type=crs"},
      // The west-orientated Lambert counts W = FE - E' (x_0 = -FE); the Bonne's natural origin is on its
      // standard parallel, lat_1; the near-conformal Lambert is PROJ's lcca.
      {conversion("Lambert Conic Conformal (West Orientated)",
                  {degrees("Latitude of natural origin", 62), degrees("Longitude of natural origin", -9),
                   unity("Scale factor at natural origin", 1), metres("False easting", 500000),
                   metres("False northing", 500000)}),
       "+proj=lcc +axis=wnu +lat_0=62 +lon_0=-9 +k_0=1 +x_0=-500000 +y_0=500000 +datum=WGS84 +units=m +no_defs "
       "+type=crs"},
      {conversion("Bonne (South Orientated)",
                  {degrees("Latitude of natural origin", 39.5), degrees("Longitude of natural origin", 1),
                   metres("False easting", 10), metres("False northing", 20)}),
       "+proj=bonne +axis=wsu +lon_0=1 +lat_1=39.5 +x_0=-10 +y_0=-20 +datum=WGS84 +units=m +no_defs +type=crs"},
      {conversion("Lambert Conic Near-Conformal",
                  {degrees("Latitude of natural origin", 34.65), degrees("Longitude of natural origin", 37.35),
                   unity("Scale factor at natural origin", 0.9996256), metres("False easting", 300000),
                   metres("False northing", 300000)}),
       "+proj=lcca +lat_0=34.65 +lon_0=37.35 +k_0=0.9996256 +x_0=300000 +y_0=300000 +datum=WGS84 +units=m +no_defs "
       "+type=crs"},
      {conversion("Mercator (variant B)",
                  {degrees("Latitude of 1st standard parallel", 41), degrees("Longitude of natural origin", 51),
                   metres("False easting", 0), metres("False northing", 0)}),
       "+proj=merc +lon_0=51 +lat_ts=41 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs +type=crs"},
      // Packed sexagesimal angles; a parameter outside the table (Zone width) is left out.
      {conversion("Transverse Mercator", {{"Latitude of natural origin", 46.3, "9110"},
                                          {"Longitude of natural origin", 463000, "9121"},
                                          {"Zone width", 6, "9102"}}),
       "+proj=tmerc +lat_0=46.5 +lon_0=46.5 +datum=WGS84 +units=m +no_defs +type=crs"},
      // Lengths in their unit, repeated listed keys kept, a repeated slot keeps the last; scale never converted.
      {conversion("Vertical Perspective", {{"Viewpoint height", 1000, "9002"}, metres("Viewpoint height", 2),
                                           metres("False easting", 1), metres("False easting", 3),
                                           {"Scale factor at natural origin", 2, "9002"}}),
       "+proj=nsper +k_0=2 +x_0=3 +h=304.8 +h=2 +datum=WGS84 +units=m +no_defs +type=crs"},
      {conversion("Popular Visualisation Pseudo Mercator", {metres("False easting", 7)}),
       "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs +type=crs"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.conversion), c.text) << c.conversion.method_name;
  EXPECT_EQ(text_of(conversion("Transverse Mercator", {metres("False easting", 1)}), "", ""),
            "+proj=tmerc +x_0=1  +no_defs +type=crs");
  auto unknown = projection_proj_string(embedded(), conversion("Tunisia Mining Grid", {}), "", "");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind(), engine::OpErrorKind::Other);
}

TEST(ProjectionProjString, NameTablesFoldCaseOnly) {
  using crs::proj_key_for_parameter;
  EXPECT_EQ(crs::proj_projection_for_method("KROVAK"), (crs::ProjProjection{"krovak", "axis=swu"}));
  EXPECT_EQ(crs::proj_projection_for_method("Gauss Schreiber Transverse Mercator"), std::nullopt);
  EXPECT_EQ(proj_key_for_parameter("Lambert Conic Conformal (2SP)", "Latitude of 1st standard parallel"), "lat_1");
  EXPECT_EQ(proj_key_for_parameter("Equidistant Cylindrical", "latitude of 1st STANDARD parallel"), "lat_ts");
  EXPECT_EQ(proj_key_for_parameter("Transverse Mercator", "Zone width"), std::nullopt);
  // The 1SP variant B's natural origin is its standard parallel; its false origin is PROJ's origin.
  EXPECT_EQ(proj_key_for_parameter("Lambert Conic Conformal (1SP variant B)", "Latitude of natural origin"), "lat_1");
  EXPECT_EQ(proj_key_for_parameter("Lambert Conic Conformal (1SP variant B)", "Latitude of false origin"), "lat_0");
  EXPECT_EQ(proj_key_for_parameter("Lambert Conic Conformal (1SP)", "Latitude of natural origin"), "lat_0");
}

TEST(ProjectionProjString, LambertVariants) {
  // 1SP variant B (EPSG:9549, RGF93 v2b / CC45): the latitude of natural origin was written as lat_0 and
  // then replaced by the latitude of false origin, which moved the cone's standard parallel.
  EXPECT_EQ(
      text_of(conversion("Lambert Conic Conformal (1SP variant B)",
                         {degrees("Latitude of natural origin", 45), unity("Scale factor at natural origin", 1),
                          degrees("Latitude of false origin", 44), degrees("Longitude of false origin", 3),
                          metres("Easting at false origin", 1700000), metres("Northing at false origin", 4200000)}),
              " +units=m", "+ellps=GRS80"),
      "+proj=lcc +lat_0=44 +lon_0=3 +lat_1=45 +k_0=1 +x_0=1700000 +y_0=4200000 +ellps=GRS80 +units=m +no_defs "
      "+type=crs");
  // 2SP Belgium (EPSG:31300, Belge 1972 / Belgian Lambert 72): the grid turned by 29.2985" about the apex
  // is the plain 2SP with its longitude of origin 29.2985" / n further east.
  const ConversionRecord belgium = conversion(
      "Lambert Conic Conformal (2SP Belgium)",
      {{"Latitude of false origin", 90, "9110"}, {"Longitude of false origin", 4.2124983, "9110"},
       {"Latitude of 1st standard parallel", 49.5, "9110"}, {"Latitude of 2nd standard parallel", 51.1, "9110"},
       metres("Easting at false origin", 150000.01), metres("Northing at false origin", 5400088.44)});
  const std::string text = text_of(belgium, " +units=m", "+ellps=intl");
  EXPECT_EQ(text.rfind("+proj=lcc +lat_0=90 +lon_0=4.3", 0), 0u) << text;
  const std::size_t at = text.find("+lon_0=") + 7;
  auto lon_0 = common::parse_double(text.substr(at, text.find(' ', at) - at));
  ASSERT_TRUE(lon_0.has_value()) << text;
  // n of the International 1924 ellipsoid with parallels 49 50 and 51 10 is 0.77164219 (the guidance's
  // worked example).
  EXPECT_NEAR((*lon_0 - (4 + 21 / 60.0 + 24.983 / 3600)) * 3600, 29.2985 / 0.77164219, 1e-5);
}

TEST(UnitProjString, ByCodeThenByFactor) {
  struct Case {
    const char* code;
    double factor;
    const char* text;
  };
  const Case cases[] = {
      {"9001", 1, " +units=m"},          {"9003", 0.3048006096012192, " +units=us-ft"},
      {"9999", 0.3048, " +units=ft"},    {"9999", 0.30480000001, " +units=ft"},
      {"9999", 0.3047972654, " +to_meter=0.3047972654"},
      {"90011", 1000, " +units=km"},     {"9036", 5, " +units=km"},
  };
  for (const Case& c : cases) EXPECT_EQ(unit_proj_string(c.code, c.factor), c.text) << c.code << " " << c.factor;
}

}  // namespace
}  // namespace meridra::db
