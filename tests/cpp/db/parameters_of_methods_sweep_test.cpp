// Every projected CRS read from an ESRI text or a PROJ string, written as WKT2 and WKT1, states each value
// under a parameter its own method has, and the text reads back as the same CRS. For an EPSG method the
// truth is the dataset's own table of which parameters each method uses (epsg_coordoperationparamusage,
// read from data/epsg/epsg.sqlite): a WKT2 parameter carries the code and name of one of them, a WKT1
// parameter the WKT1 name of one of them (GDAL's names for the methods WKT1 names, else the dataset's name
// with underscores). ESRI's Hotine_Oblique_Mercator_Azimuth_Center was written as the variant B with the
// natural origin's "False easting", "Scale factor at natural origin" and "Latitude of natural origin", which
// that method does not have. The CRSs come from the dataset's projected CRSs of every method (their PROJ
// strings and ESRI .prj texts), ESRI's texts of the methods esri_prj.hpp does not write, and a PROJ string
// for every method the PROJ-string reader knows.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "crs/epsg_methods.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/projected_equivalence.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "esri_prj.hpp"
#include "wkt_node_text.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;
using testing::node_at;

using Parameters = std::map<std::uint32_t, std::string>;  // parameter code -> the dataset's name

// The dataset's parameters of each method, by method code.
const std::map<std::uint32_t, Parameters>& method_parameters() {
  static const std::map<std::uint32_t, Parameters> table = [] {
    std::map<std::uint32_t, Parameters> out;
    for (const SqlRow& row : dataset_rows(
             "SELECT u.coord_op_method_code, p.parameter_code, p.parameter_name FROM epsg_coordoperationparamusage u "
             "JOIN epsg_coordoperationparam p ON p.parameter_code = u.parameter_code")) {
      const auto method = column_number(row, 0), parameter = column_number(row, 1);
      if (!method || !parameter) continue;
      Parameters& of_method = out[static_cast<std::uint32_t>(*method)];
      of_method[static_cast<std::uint32_t>(*parameter)] = column_text(row, 2).value_or("");
    }
    return out;
  }();
  return table;
}

// The dataset's method of a name (the current one where a name has two codes); none for a method only PROJ
// knows.
std::optional<std::uint32_t> dataset_method(const std::string& name) {
  std::string quoted;
  for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  const SqlRows rows = dataset_rows("SELECT coord_op_method_code FROM epsg_coordoperationmethod WHERE "
                                    "lower(coord_op_method_name) = lower('" + quoted + "') ORDER BY deprecated, "
                                    "coord_op_method_code LIMIT 1");
  if (rows.empty()) return std::nullopt;
  const auto code = column_number(rows[0], 0);
  return code ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*code)) : std::nullopt;
}

std::string first_quoted(const std::string& node) {
  const std::size_t open = node.find('"');
  const std::size_t close = node.find('"', open + 1);
  return open == std::string::npos || close == std::string::npos ? "" : node.substr(open + 1, close - open - 1);
}

// The EPSG code of an ID["EPSG",n] in the node that is not inside a child node (the node's own).
std::optional<std::uint32_t> own_id(const std::string& node) {
  static const std::string kId = "ID[\"EPSG\",";
  for (std::size_t at = node.find(kId); at != std::string::npos; at = node.find(kId, at + 1)) {
    // The node's own ID is its last child: the unit before it has none.
    const std::size_t end = node.find(']', at);
    if (end + 1 == node.size() - 1 || node.find('[', end) == std::string::npos) {
      return static_cast<std::uint32_t>(std::stoul(node.substr(at + kId.size(), end - at - kId.size())));
    }
  }
  return std::nullopt;
}

// The nodes of a keyword inside `text`.
std::vector<std::string> nodes(const std::string& text, const std::string& keyword) {
  std::vector<std::string> out;
  const std::string open = keyword + "[";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
    out.push_back(node_at(text, at));
  }
  return out;
}

bool same_name(const std::string& a, const std::string& b) { return common::equals_ignore_ascii_case(a, b); }

// What is wrong with the parameters of a WKT2 text; empty when each is one of its method's.
std::string wkt2_fault(const std::string& wkt) {
  const std::vector<std::string> conversions = nodes(wkt, "CONVERSION");
  if (conversions.empty()) return "no CONVERSION";
  const std::string& conversion = conversions.front();
  const std::vector<std::string> methods = nodes(conversion, "METHOD");
  if (methods.empty()) return "no METHOD";
  const std::string method_name = first_quoted(methods.front());
  std::optional<std::uint32_t> method = own_id(methods.front());
  if (!method.has_value()) method = dataset_method(method_name);
  if (!method.has_value()) return "";  // a method only PROJ knows: the dataset says nothing of its parameters
  const auto usage = method_parameters().find(*method);
  if (usage == method_parameters().end()) return "method " + std::to_string(*method) + " has no parameters";
  std::string fault;
  for (const std::string& parameter : nodes(conversion, "PARAMETER")) {
    const std::string name = first_quoted(parameter);
    const std::optional<std::uint32_t> code = own_id(parameter);
    const auto known = code.has_value() ? usage->second.find(*code) : usage->second.end();
    if (known == usage->second.end() || !same_name(known->second, name)) {
      fault += "\"" + name + "\" (" + (code ? std::to_string(*code) : "no ID") + ") is no parameter of " +
               method_name + "; ";
    }
  }
  return fault;
}

// GDAL's WKT1 names of the EPSG methods WKT1 names, each with the names of its parameters (by EPSG code) that
// GDAL writes and reads for it.
using Wkt1Names = std::map<std::string, std::uint32_t>;
const Wkt1Names kNaturalOrigin = {{"latitude_of_origin", 8801}, {"central_meridian", 8802}, {"scale_factor", 8805},
                                  {"false_easting", 8806},      {"false_northing", 8807}};
const Wkt1Names kTrueScale = {{"standard_parallel_1", 8823}, {"central_meridian", 8802}, {"false_easting", 8806},
                              {"false_northing", 8807}};
const Wkt1Names kAzimuthal = {{"latitude_of_center", 8801}, {"longitude_of_center", 8802}, {"false_easting", 8806},
                              {"false_northing", 8807}};
const Wkt1Names kConic = {{"standard_parallel_1", 8823}, {"standard_parallel_2", 8824}, {"false_easting", 8826},
                          {"false_northing", 8827}};
Wkt1Names with(Wkt1Names names, const Wkt1Names& more) {
  names.insert(more.begin(), more.end());
  return names;
}
const std::map<std::string, std::pair<std::uint32_t, Wkt1Names>> kWkt1Methods = {
    {"Transverse_Mercator", {9807, kNaturalOrigin}},
    {"Transverse_Mercator_South_Orientated", {9808, kNaturalOrigin}},
    {"Mercator_1SP", {9804, kNaturalOrigin}},
    {"Mercator_2SP", {9805, kTrueScale}},
    {"Popular_Visualisation_Pseudo_Mercator", {1024, kNaturalOrigin}},
    {"Lambert_Conformal_Conic_1SP", {9801, kNaturalOrigin}},
    {"Lambert_Conformal_Conic_2SP", {9802, with(kConic, {{"latitude_of_origin", 8821}, {"central_meridian", 8822}})}},
    {"Albers_Conic_Equal_Area",
     {9822, with(kConic, {{"latitude_of_center", 8821}, {"longitude_of_center", 8822}})}},
    {"Oblique_Stereographic", {9809, kNaturalOrigin}},
    {"Polar_Stereographic", {9810, kNaturalOrigin}},
    {"Lambert_Azimuthal_Equal_Area", {9820, kAzimuthal}},
    {"Equirectangular", {1028, kTrueScale}},
    {"Hotine_Oblique_Mercator",
     {9812, {{"latitude_of_center", 8811}, {"longitude_of_center", 8812}, {"azimuth", 8813},
             {"rectified_grid_angle", 8814}, {"scale_factor", 8815}, {"false_easting", 8806},
             {"false_northing", 8807}}}},
};

std::string underscores_as_blanks(std::string name) {
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return name;
}

// What is wrong with the parameters of a WKT1 PROJCS; empty when each is one of its method's.
std::string wkt1_fault(const std::string& wkt) {
  const std::vector<std::string> projections = nodes(wkt, "PROJECTION");
  if (projections.empty()) return "no PROJECTION";
  const std::string method_name = first_quoted(projections.front());
  const auto gdal = kWkt1Methods.find(method_name);
  const std::optional<std::uint32_t> method = gdal != kWkt1Methods.end()
                                                  ? std::optional(gdal->second.first)
                                                  : dataset_method(underscores_as_blanks(method_name));
  if (!method.has_value()) return "";
  const auto usage = method_parameters().find(*method);
  if (usage == method_parameters().end()) return "method " + std::to_string(*method) + " has no parameters";
  std::string fault;
  // The PROJCS's own parameters (a TOWGS84 is no PARAMETER): GDAL's name of one of the method's
  // parameters, else the dataset's name with underscores.
  for (const std::string& parameter : nodes(wkt, "PARAMETER")) {
    const std::string name = first_quoted(parameter);
    bool found = false;
    if (gdal != kWkt1Methods.end()) {
      const auto code = gdal->second.second.find(common::to_ascii_lower(name));
      found = code != gdal->second.second.end() && usage->second.count(code->second) > 0;
    } else {
      for (const auto& [code, dataset_name] : usage->second) {
        found = found || same_name(dataset_name, underscores_as_blanks(name));
      }
    }
    if (!found) fault += "\"" + name + "\" is no parameter of " + method_name + "; ";
  }
  return fault;
}

struct Checked {
  int texts = 0;
  std::set<std::string> methods;
  std::vector<std::string> refused;  // what a writer refused, and why
};

// The same projection on the same figure, in the same units and axes (a datum the PROJ text names by a
// keyword WKT does not carry, NAD83, reads back under its name alone, which `==` tells apart).
bool same_projected_crs(const crs::ProjectedCrs& a, const crs::Crs& read) {
  const crs::ProjectedCrs* b = read.as_projected();
  if (b == nullptr || a.conversion.method != b->conversion.method) return false;
  const engine::Ellipsoid& ea = a.base.datum.ellipsoid;
  const engine::Ellipsoid& eb = b->base.datum.ellipsoid;
  if (!(std::fabs(ea.a - eb.a) < 1e-4) || !(std::fabs(ea.es - eb.es) < 1e-12)) return false;
  if (a.base.datum.prime_meridian.longitude != b->base.datum.prime_meridian.longitude) return false;
  if (a.coordinate_system.axes.size() != b->coordinate_system.axes.size()) return false;
  for (std::size_t i = 0; i < a.coordinate_system.axes.size(); ++i) {
    if (a.coordinate_system.axes[i].direction != b->coordinate_system.axes[i].direction) return false;
  }
  return crs::conversions_and_units_agree(a, *b);
}

// The CRS read from `source` written as WKT2 and WKT1: each parameter is its method's, and each text reads
// back as the same CRS.
void check_written(const crs::Crs& crs, const std::string& source, Checked& checked) {
  const crs::ProjectedCrs* projected = crs.as_projected();
  ASSERT_NE(projected, nullptr) << source;
  for (std::uint8_t version : {0, 2}) {
    auto text = crs::write_wkt(crs, version);
    if (!text.ok()) {
      checked.refused.push_back(source + ": " + text.error().fmt());
      continue;
    }
    const std::string fault = version == 0 ? wkt2_fault(*text) : wkt1_fault(*text);
    EXPECT_EQ(fault, "") << source << "\n" << *text;
    auto back = crs::parse_wkt(*text);
    ASSERT_TRUE(back.ok()) << source << "\n" << *text << "\n" << back.error().fmt();
    EXPECT_TRUE(same_projected_crs(*projected, *back)) << source << "\n" << *text;
    ++checked.texts;
    checked.methods.insert(projected->conversion.name);
  }
}

// Up to `per_method` of the dataset's projected CRSs of each conversion method.
std::vector<std::string> dataset_sample(std::size_t per_method) {
  std::vector<std::string> out;
  std::map<std::string, std::size_t> taken;
  for (const SqlRow& row : testing::embedded_rows(
           "SELECT p.code, c.method_code FROM projected_crs p JOIN conversion_table c ON c.auth_name = 'EPSG' AND "
           "c.code = p.conversion_code WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 ORDER BY c.method_code, "
           "p.code")) {
    if (taken[testing::row_text(row, 1)]++ < per_method) out.push_back(testing::row_text(row, 0));
  }
  return out;
}

TEST(ParametersOfMethods, TextsOfTheDatasetsCrssStateTheParametersOfTheirMethods) {
  Checked checked;
  for (const std::string& code : dataset_sample(12)) {
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    if (!crs.ok() || crs->as_projected() == nullptr) continue;  // the Tunisia Mining Grid, the zoned grids
    if (auto proj = crs::to_proj_string(*crs); proj.ok()) {
      auto read = crs::parse_proj_string(*proj);
      ASSERT_TRUE(read.ok()) << code << " " << *proj;
      check_written(*read, "EPSG:" + code + " as " + *proj, checked);
    }
    if (std::optional<std::string> prj = testing::esri_prj(*crs)) {
      auto read = crs::parse_wkt(*prj);
      ASSERT_TRUE(read.ok()) << code << " " << *prj;
      check_written(*read, "EPSG:" + code + " as " + *prj, checked);
    }
  }
  EXPECT_TRUE(checked.refused.empty()) << checked.refused.size() << " refused, first: " << checked.refused.front();
  EXPECT_GT(checked.texts, 500);
  // The dataset's methods with a PROJ projection number about fifty; a PROJ string names some alike.
  EXPECT_GE(checked.methods.size(), 30u);
}

// ESRI's texts of the methods it writes otherwise than esri_prj.hpp's (the obliques, the Krovak, the
// Mercator, the polar stereographics, the Cassini, the cylindrical equal-area, the polyconic).
const std::string kBessel = R"(GEOGCS["GCS_Bessel_1841",DATUM["D_Bessel_1841",SPHEROID["Bessel_1841",6377397.155,)"
                            R"(299.1528128]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";
const std::string kWgs84 = R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,)"
                           R"(298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";

// An ESRI .prj of a projection: its PARAMETERs from "name=value" words, in their order.
std::string esri(const std::string& name, const std::string& geogcs, const std::string& projection,
                 const std::string& parameters) {
  std::string out = "PROJCS[\"" + name + "\"," + geogcs + ",PROJECTION[\"" + projection + "\"]";
  std::istringstream words(parameters);
  for (std::string word; words >> word;) {
    const std::size_t equals = word.find('=');
    out += ",PARAMETER[\"" + word.substr(0, equals) + "\"," + word.substr(equals + 1) + "]";
  }
  return out + ",UNIT[\"Meter\",1.0]]";
}

TEST(ParametersOfMethods, EsriTextsOfOtherMethodsStateTheParametersOfTheirMethods) {
  const std::string hotine = "False_Easting=2600000.0 False_Northing=1200000.0 Scale_Factor=1.0 Azimuth=90.0 "
                             "Longitude_Of_Center=7.439583333333333 Latitude_Of_Center=46.95240555555556";
  const std::string rotated = "False_Easting=590476.87 False_Northing=442857.65 Scale_Factor=0.99984 "
                              "Azimuth=53.31582047222222 Longitude_Of_Center=115.0 Latitude_Of_Center=4.0 "
                              "XY_Plane_Rotation=53.13010236111111";
  const std::string origin = "False_Easting=0.0 False_Northing=0.0 ";
  const std::vector<std::string> texts = {
      esri("CH1903+_LV95", kBessel, "Hotine_Oblique_Mercator_Azimuth_Center", hotine),
      esri("Hotine_Natural_Origin", kBessel, "Hotine_Oblique_Mercator_Azimuth_Natural_Origin", hotine),
      esri("RSO_Borneo", kWgs84, "Rectified_Skew_Orthomorphic_Center", rotated),
      esri("RSO_Natural_Origin", kWgs84, "Rectified_Skew_Orthomorphic_Natural_Origin", rotated),
      esri("S-JTSK_Krovak", kBessel, "Krovak",
           origin + "Pseudo_Standard_Parallel_1=78.5 Scale_Factor=0.9999 Azimuth=30.28813975277778 "
                    "Longitude_Of_Center=24.83333333333333 Latitude_Of_Center=49.5 X_Scale=1.0 Y_Scale=1.0 "
                    "XY_Plane_Rotation=0.0"),
      esri("WGS_1984_World_Mercator", kWgs84, "Mercator", origin + "Central_Meridian=0.0 Standard_Parallel_1=0.0"),
      esri("Mercator_41", kWgs84, "Mercator", origin + "Central_Meridian=100.0 Standard_Parallel_1=-41.0"),
      esri("WGS_1984_Antarctic_Polar_Stereographic", kWgs84, "Stereographic_South_Pole",
           origin + "Central_Meridian=0.0 Standard_Parallel_1=-71.0"),
      esri("UPS_North", kWgs84, "Polar_Stereographic_Variant_A",
           "False_Easting=2000000.0 False_Northing=2000000.0 Central_Meridian=0.0 Scale_Factor=0.994 "
           "Latitude_Of_Origin=90.0"),
      esri("Trinidad_Cassini", kWgs84, "Cassini",
           "False_Easting=430000.0 False_Northing=325000.0 Central_Meridian=-61.33333333333334 Scale_Factor=1.0 "
           "Latitude_Of_Origin=10.44166666666667"),
      esri("EASE_Grid_2_Global", kWgs84, "Cylindrical_Equal_Area",
           origin + "Central_Meridian=0.0 Standard_Parallel_1=30.0"),
      esri("Brazil_Polyconic", kWgs84, "Polyconic",
           "False_Easting=5000000.0 False_Northing=10000000.0 Central_Meridian=-54.0 Latitude_Of_Origin=0.0"),
      esri("Lambert_1SP_B", kWgs84, "Lambert_Conformal_Conic",
           "False_Easting=150000.0 False_Northing=50000.0 Central_Meridian=6.816666666666666 "
           "Standard_Parallel_1=44.37916666666667 Scale_Factor=1.0 Latitude_Of_Origin=45.18333333333333"),
  };
  Checked checked;
  for (const std::string& text : texts) {
    auto read = crs::parse_wkt(text);
    ASSERT_TRUE(read.ok()) << text << "\n" << read.error().fmt();
    check_written(*read, text, checked);
  }
  EXPECT_TRUE(checked.refused.empty()) << checked.refused.size() << " refused, first: " << checked.refused.front();
  EXPECT_GE(checked.methods.size(), 10u);
}

// A PROJ string of each method the PROJ-string reader knows, with the values its projection reads.
std::string proj_string_of(const crs::EpsgMethod& method) {
  static const std::map<std::string, std::string> values = {
      {"omerc", "+lat_0=46 +lonc=7 +alpha=30 +k=0.9999"},
      {"lcc", "+lat_0=35 +lon_0=10 +lat_1=30 +lat_2=40"},
      {"aea", "+lat_0=35 +lon_0=10 +lat_1=30 +lat_2=40"},
      {"eqdc", "+lat_0=35 +lon_0=10 +lat_1=30 +lat_2=40"},
      {"stere", "+lat_0=90 +lat_ts=70 +lon_0=-45"},
      {"krovak", "+lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813972222222 +k=0.9999"},
      {"mod_krovak", "+lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813972222222 +k=0.9999"},
      {"labrd", "+lat_0=-18.9 +lon_0=46.43722916666667 +azi=18.9 +k=0.9995"},
      {"nsper", "+lat_0=40 +lon_0=10 +h=3000000"},
      {"geos", "+lon_0=0 +h=35785831"},
      {"tpeqd", "+lat_1=10 +lon_1=0 +lat_2=20 +lon_2=10"},
      {"merc", "+lon_0=10 +lat_ts=20"},
      {"cea", "+lon_0=10 +lat_ts=30"},
      {"eqc", "+lon_0=10 +lat_ts=30"},
      {"col_urban", "+lat_0=4.68 +lon_0=-74.15 +h_0=2550"},
      {"bonne", "+lat_1=45 +lon_0=10"},
  };
  const std::string keyword(method.projection.name);
  const auto found = values.find(keyword);
  std::string text = "+proj=" + keyword;
  if (!method.projection.flags.empty()) {
    std::string flags(method.projection.flags);
    for (std::size_t at = 0; at != std::string::npos;) {
      const std::size_t end = flags.find(' ', at);
      text += " +" + flags.substr(at, end == std::string::npos ? end : end - at);
      at = end == std::string::npos ? end : end + 1;
    }
  }
  text += " " + (found != values.end() ? found->second : std::string("+lat_0=20 +lon_0=10"));
  return text + " +x_0=1000 +y_0=2000 +ellps=GRS80 +units=m +no_defs +type=crs";
}

TEST(ParametersOfMethods, ProjStringsOfEveryMethodStateTheParametersOfTheirMethods) {
  Checked checked;
  for (const crs::EpsgMethod& method : crs::epsg_methods()) {
    // The Pseudo-Mercator's WKT reads back as the Mercator on the sphere it is computed on, which places
    // points alike but is another projection to `==`.
    if (method.projection.name == "webmerc") continue;
    const std::string text = proj_string_of(method);
    auto read = crs::parse_proj_string(text);
    if (!read.ok() || read->as_projected() == nullptr) continue;  // a method the reader sets up otherwise
    check_written(*read, text, checked);
  }
  // What WKT cannot state is refused by name (the README lists it): the parameters of methods without EPSG
  // parameter names.
  for (const std::string& refusal : checked.refused) std::cout << refusal << "\n";
  EXPECT_GE(checked.methods.size(), 50u);
}

}  // namespace
}  // namespace meridra::db
