// WKT1 as other programs write it, from the dataset's own parameters, for every current projected CRS of
// the methods whose WKT1 went astray. GDAL's names: the polar stereographic variant B states its latitude
// of true scale as latitude_of_origin, which was read as a stereographic centred there (EPSG:3413 2192 km
// off); the Hotine oblique Mercator's longitude_of_center was taken for a central meridian the projection
// does not read (EPSG:3078 5470 km off); Cassini_Soldner and Hotine_Oblique_Mercator_Azimuth_Center were
// not known. ESRI's names: Lambert_Conformal_Conic of every US State Plane .prj, Cassini, the Hotine and
// rectified skew orthomorphic forms, the stereographic about a pole, none of them known. Each text must
// place an interior point of the CRS's area within a millimetre of where the EPSG code places it; a grid
// that counts west and south (the Gusterberg and St. Stephen Cassini-Soldner grids) says so in its AXIS.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crs/wkt/wkt_reader.hpp"
#include "db/components.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "projected_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::projection_of;

constexpr double kPi = 3.141592653589793;

std::string number(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  EXPECT_EQ(ec, std::errc());
  return std::string(buffer, end);
}

// Packed sexagesimal degrees (EPSG unit 9110): 46.2613 is 46 degrees 26 minutes 13 seconds.
double sexagesimal(double packed) {
  const double magnitude = std::fabs(packed);
  const double degrees = std::trunc(magnitude);
  const double minutes_and_seconds = (magnitude - degrees) * 100;
  const double minutes = std::trunc(minutes_and_seconds + 1e-9);
  const double seconds = (minutes_and_seconds - minutes) * 100;
  const double value = degrees + minutes / 60 + seconds / 3600;
  return packed < 0 ? -value : value;
}

// The conversion's parameters by their EPSG names, in degrees, metres and unity.
std::map<std::string, double> parameters_of(const std::string& conversion_code) {
  std::map<std::string, double> out;
  auto conversion = query_conversion(embedded(), "EPSG", conversion_code);
  EXPECT_TRUE(conversion.ok()) << conversion_code;
  if (!conversion.ok()) return out;
  for (const ConversionParameterRecord& p : conversion->parameters) {
    if (p.uom_code == "9110") {
      out[p.name] = sexagesimal(p.value);
      continue;
    }
    auto unit = query_unit_of_measure(embedded(), "EPSG", p.uom_code);
    EXPECT_TRUE(unit.ok()) << conversion_code << " " << p.name << " " << p.uom_code;
    if (!unit.ok()) continue;
    out[p.name] = p.value * (unit->type == "angle" ? unit->conv_factor * 180 / kPi : unit->conv_factor);
  }
  return out;
}

// The first of the names the dataset uses for one parameter.
double value(const std::map<std::string, double>& parameters, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto it = parameters.find(name); it != parameters.end()) return it->second;
  }
  ADD_FAILURE() << "no parameter " << *names.begin();
  return 0;
}

struct Parameter {
  std::string name;
  double value;
};

// The AXIS elements GDAL writes for a grid the dataset counts west or south ("Southing", "Westing" of the
// Gusterberg and St. Stephen grids), in the dataset's order; none for one of easting and northing.
std::string stated_axes(const std::string& code) {
  auto rows = embedded().query(
      "SELECT a.orientation FROM projected_crs p JOIN axis a ON a.coordinate_system_code = p.coordinate_system_code "
      "WHERE p.auth_name = 'EPSG' AND p.code = " + code + " ORDER BY a.coordinate_system_order");
  EXPECT_TRUE(rows.ok()) << code;
  std::string out;
  bool turned = false;
  for (const SqlRow& row : rows.ok() ? *rows : SqlRows{}) {
    const std::string direction = column_text(row, 0).value_or("");
    turned = turned || direction == "west" || direction == "south";
    const char* name = direction == "west" ? "Westing" : direction == "south" ? "Southing"
                       : direction == "east" ? "Easting" : "Northing";
    std::string upper = direction;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    out += ",AXIS[\"" + std::string(name) + "\"," + upper + "]";
  }
  return turned ? out : "";
}

// A PROJCS as GDAL and ESRI write it: the base in degrees from its prime meridian, lengths in the CRS's unit,
// the axes where they count west or south.
std::string projcs(const crs::ProjectedCrs& truth, const std::string& projection,
                   const std::vector<Parameter>& parameters) {
  const engine::Ellipsoid& e = truth.base.datum.ellipsoid;
  const double rf = e.a == e.b ? 0 : e.a / (e.a - e.b);
  const double unit = truth.coordinate_system.axes.at(0).unit.factor;
  std::string text = "PROJCS[\"" + truth.name + "\",GEOGCS[\"" + truth.base.name + "\",DATUM[\"" +
                     truth.base.datum.name + "\",SPHEROID[\"figure\"," + number(e.a) + "," + number(rf) +
                     "]],PRIMEM[\"" + truth.base.datum.prime_meridian.name + "\"," +
                     number(truth.base.datum.prime_meridian.longitude * 180 / kPi) +
                     "],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"" + projection + "\"]";
  for (const Parameter& p : parameters) {
    const bool length = p.name.find("asting") != std::string::npos || p.name.find("orthing") != std::string::npos;
    text += ",PARAMETER[\"" + p.name + "\"," + number(length ? p.value / unit : p.value) + "]";
  }
  const std::string code = truth.identifier.has_value() ? truth.identifier->code : "0";
  return text + ",UNIT[\"unit\"," + number(unit) + "]" + stated_axes(code) + "]";
}

using Writer = std::vector<std::string> (*)(const crs::ProjectedCrs&, const std::map<std::string, double>&);

std::vector<std::string> polar_stereographic_a(const crs::ProjectedCrs& t, const std::map<std::string, double>& p) {
  return {projcs(t, "Polar_Stereographic",
                 {{"latitude_of_origin", value(p, {"Latitude of natural origin"})},
                  {"central_meridian", value(p, {"Longitude of natural origin"})},
                  {"scale_factor", value(p, {"Scale factor at natural origin"})},
                  {"false_easting", value(p, {"False easting"})},
                  {"false_northing", value(p, {"False northing"})}})};
}

std::vector<std::string> polar_stereographic_b(const crs::ProjectedCrs& t, const std::map<std::string, double>& p) {
  const double parallel = value(p, {"Latitude of standard parallel"});
  const double meridian = value(p, {"Longitude of origin"});
  const double fe = value(p, {"False easting"});
  const double fn = value(p, {"False northing"});
  return {projcs(t, "Polar_Stereographic",
                 {{"latitude_of_origin", parallel}, {"central_meridian", meridian}, {"scale_factor", 1},
                  {"false_easting", fe}, {"false_northing", fn}}),
          projcs(t, parallel < 0 ? "Stereographic_South_Pole" : "Stereographic_North_Pole",
                 {{"False_Easting", fe}, {"False_Northing", fn}, {"Central_Meridian", meridian},
                  {"Standard_Parallel_1", parallel}})};
}

// Both Hotine variants; the variant B's false origin is at the projection centre.
std::vector<std::string> hotine(const crs::ProjectedCrs& t, const std::map<std::string, double>& p, bool centre) {
  const double lat = value(p, {"Latitude of projection centre"});
  const double lon = value(p, {"Longitude of projection centre"});
  const double azimuth = value(p, {"Azimuth of initial line", "Azimuth at projection centre"});
  const double gamma = value(p, {"Angle from Rectified to Skew Grid"});
  const double k = value(p, {"Scale factor on initial line", "Scale factor at projection centre"});
  const double fe = centre ? value(p, {"Easting at projection centre"}) : value(p, {"False easting"});
  const double fn = centre ? value(p, {"Northing at projection centre"}) : value(p, {"False northing"});
  std::vector<std::string> out = {
      projcs(t, centre ? "Hotine_Oblique_Mercator_Azimuth_Center" : "Hotine_Oblique_Mercator",
             {{"latitude_of_center", lat}, {"longitude_of_center", lon}, {"azimuth", azimuth},
              {"rectified_grid_angle", gamma}, {"scale_factor", k}, {"false_easting", fe}, {"false_northing", fn}})};
  // ESRI's Hotine forms turn the grid by the azimuth; a grid turned otherwise is its rectified skew
  // orthomorphic, whose XY_Plane_Rotation is that angle.
  std::vector<Parameter> esri = {{"False_Easting", fe}, {"False_Northing", fn}, {"Scale_Factor", k},
                                 {"Azimuth", azimuth}, {"Longitude_Of_Center", lon}, {"Latitude_Of_Center", lat}};
  const char* natural = "Hotine_Oblique_Mercator_Azimuth_Natural_Origin";
  const char* name = centre ? "Hotine_Oblique_Mercator_Azimuth_Center" : natural;
  if (std::fabs(gamma - azimuth) > 1e-12) {
    name = centre ? "Rectified_Skew_Orthomorphic_Center" : "Rectified_Skew_Orthomorphic_Natural_Origin";
    esri.push_back({"XY_Plane_Rotation", gamma});
  }
  out.push_back(projcs(t, name, esri));
  return out;
}

std::vector<std::string> hotine_a(const crs::ProjectedCrs& t, const std::map<std::string, double>& p) {
  return hotine(t, p, false);
}

std::vector<std::string> hotine_b(const crs::ProjectedCrs& t, const std::map<std::string, double>& p) {
  return hotine(t, p, true);
}

std::vector<std::string> cassini(const crs::ProjectedCrs& t, const std::map<std::string, double>& p) {
  const double lat = value(p, {"Latitude of natural origin"});
  const double lon = value(p, {"Longitude of natural origin"});
  const double fe = value(p, {"False easting"});
  const double fn = value(p, {"False northing"});
  return {projcs(t, "Cassini_Soldner",
                 {{"latitude_of_origin", lat}, {"central_meridian", lon}, {"false_easting", fe},
                  {"false_northing", fn}}),
          projcs(t, "Cassini",
                 {{"False_Easting", fe}, {"False_Northing", fn}, {"Central_Meridian", lon}, {"Scale_Factor", 1},
                  {"Latitude_Of_Origin", lat}})};
}

// ESRI's Lambert_Conformal_Conic: one standard parallel at the origin with its scale factor, or two.
std::vector<std::string> lambert_1sp(const crs::ProjectedCrs& t, const std::map<std::string, double>& p) {
  const double lat = value(p, {"Latitude of natural origin"});
  return {projcs(t, "Lambert_Conformal_Conic",
                 {{"False_Easting", value(p, {"False easting"})},
                  {"False_Northing", value(p, {"False northing"})},
                  {"Central_Meridian", value(p, {"Longitude of natural origin"})},
                  {"Standard_Parallel_1", lat},
                  {"Scale_Factor", value(p, {"Scale factor at natural origin"})},
                  {"Latitude_Of_Origin", lat}})};
}

std::vector<std::string> lambert_2sp(const crs::ProjectedCrs& t, const std::map<std::string, double>& p) {
  return {projcs(t, "Lambert_Conformal_Conic",
                 {{"False_Easting", value(p, {"Easting at false origin"})},
                  {"False_Northing", value(p, {"Northing at false origin"})},
                  {"Central_Meridian", value(p, {"Longitude of false origin"})},
                  {"Standard_Parallel_1", value(p, {"Latitude of 1st standard parallel"})},
                  {"Standard_Parallel_2", value(p, {"Latitude of 2nd standard parallel"})},
                  {"Scale_Factor", 1},
                  {"Latitude_Of_Origin", value(p, {"Latitude of false origin"})}})};
}

TEST(Wkt1OfOtherWriters, EveryCrsOfTheMethodsPlacesPointsAsItsCode) {
  const std::map<std::string, Writer> writers = {
      {"9810", polar_stereographic_a}, {"9829", polar_stereographic_b}, {"9812", hotine_a},
      {"9815", hotine_b},              {"9806", cassini},               {"9801", lambert_1sp},
      {"9802", lambert_2sp},
  };
  auto rows = embedded().query(
      "SELECT p.code, c.code, c.method_code, e.west_lon, e.south_lat, e.east_lon, e.north_lat FROM projected_crs p "
      "JOIN conversion_table c ON c.auth_name = 'EPSG' AND c.code = p.conversion_code "
      "JOIN usage u ON u.object_table_name = 'projected_crs' AND u.object_code = p.code "
      "JOIN extent e ON e.code = u.extent_code "
      "WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND c.method_code IN (9810, 9829, 9812, 9815, 9806, 9801, 9802) "
      "ORDER BY p.code");
  ASSERT_TRUE(rows.ok());
  std::map<std::string, int> compared;
  std::string last_code;
  for (const SqlRow& row : *rows) {
    const auto code = column_text(row, 0);
    const auto conversion = column_text(row, 1);
    const auto method = column_text(row, 2);
    const auto w = column_number(row, 3), s = column_number(row, 4), e = column_number(row, 5),
               n = column_number(row, 6);
    ASSERT_TRUE(code && conversion && method && w && s && e && n);
    if (*code == last_code) continue;  // one usage per CRS
    last_code = *code;
    auto truth = crs_record_by_code(embedded(), "EPSG", *code);
    ASSERT_TRUE(truth.ok()) << *code;
    const crs::ProjectedCrs& projected = *truth->as_projected();
    const std::optional<transformer::Facade> own = projection_of(*truth);
    ASSERT_TRUE(own.has_value()) << *code;
    // The middle of the area, in radians from the base's prime meridian.
    const double east = *e < *w ? *e + 360 : *e;
    double lon = (*w + east) / 2 - projected.base.datum.prime_meridian.longitude * 180 / kPi;
    if (lon > 180) lon -= 360;
    const double lat = (*s + *n) / 2;
    const transformer::PointCall radians{false, true};
    auto expected = own->transform_2d(lon * kPi / 180, lat * kPi / 180, radians);
    ASSERT_TRUE(expected.ok()) << *code << " at " << lon << " " << lat;
    const double tolerance = 0.001 / projected.coordinate_system.axes.at(0).unit.factor;
    for (const std::string& text : writers.at(*method)(projected, parameters_of(*conversion))) {
      auto read = crs::parse_wkt(text);
      ASSERT_TRUE(read.ok()) << *code << " " << read.error().message() << "\n" << text;
      const std::optional<transformer::Facade> theirs = projection_of(*read);
      ASSERT_TRUE(theirs.has_value()) << *code << "\n" << text;
      auto got = theirs->transform_2d(lon * kPi / 180, lat * kPi / 180, radians);
      ASSERT_TRUE(got.ok()) << *code << "\n" << text;
      EXPECT_NEAR(got->x, expected->x, tolerance) << *code << "\n" << text;
      EXPECT_NEAR(got->y, expected->y, tolerance) << *code << "\n" << text;
      ++compared[*method];
    }
  }
  // Every method has its CRSs in the dataset (EPSG v12: 3413 and 3031 among the polar variant B, 2056
  // among the Hotine variant B, the State Plane zones among the Lambert 2SP).
  for (const auto& [method, writer] : writers) EXPECT_GE(compared[method], 5) << method;
}

}  // namespace
}  // namespace meridra::db
