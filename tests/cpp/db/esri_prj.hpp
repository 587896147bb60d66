// A CRS of the dataset as ESRI's .prj files state it: WKT1 without identifiers or axes, the names spelled as
// ESRI spells them ("GCS_" and "D_" before the geographic CRS's and the datum's names, words joined by "_",
// no brackets, points or apostrophes, "Datum" and "ensemble" left out, a year written in full where the
// dataset abbreviates it, and the abbreviations of ETRS89, GDA94, NAD83(2011), RGF93 and WGS 84), ESRI's
// method and parameter names, lengths in the CRS's unit with the exact false origins of whole metres
// (6561666.666666666 US survey feet for 2000 km, where the dataset rounds to 6561666.667), PRIMEM in degrees.
// For geographic 2D CRSs in degrees and projected CRSs with east and north axes in metres or feet whose
// method ESRI writes alike (transverse Mercator, the Lambert conformal conics, the Lambert azimuthal
// equal-area, Albers, the oblique stereographic); none for another CRS.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "crs/crs.hpp"

namespace meridra::db::testing {

// ESRI's own abbreviations of some datums (names of the dataset, an ensemble's without "ensemble").
inline std::optional<std::string> esri_abbreviation(const std::string& dataset_name) {
  static const std::map<std::string, std::string> abbreviations = {
      {"European Terrestrial Reference System 1989", "ETRS_1989"},
      {"Geocentric Datum of Australia 1994", "GDA_1994"},
      {"NAD83 (National Spatial Reference System 2011)", "NAD_1983_2011"},
      {"Reseau Geodesique Francais 1993 v1", "RGF_1993"},
      {"World Geodetic System 1984", "WGS_1984"},
  };
  auto found = abbreviations.find(dataset_name);
  if (found == abbreviations.end()) return std::nullopt;
  return found->second;
}

// A name's words joined by "_", without brackets, points and apostrophes; a two-digit year of the 1900s
// after letters written in full ("NAD83" is "NAD_1983").
inline std::string esri_words(const std::string& name, bool drop_datum_words) {
  std::string out;
  std::string word;
  auto end_word = [&] {
    if (word.empty()) return;
    const std::string lower = common::to_ascii_lower(word);
    if (!drop_datum_words || (lower != "datum" && lower != "ensemble")) {
      static const std::regex year("^([A-Za-z]+)([3-9][0-9])$");
      std::smatch m;
      if (std::regex_match(word, m, year)) word = m[1].str() + "_19" + m[2].str();
      out += (out.empty() ? "" : "_") + word;
    }
    word.clear();
  };
  for (char c : name) {
    if (c == ' ' || c == '_' || c == '-' || c == '/' || c == ',' || c == '(' || c == ')' || c == '[' || c == ']') {
      end_word();
    } else if (c != '.' && c != '\'') {
      word += c;
    }
  }
  end_word();
  return out;
}

inline std::string esri_datum(const crs::GeodeticDatum& datum) {
  std::string name = datum.ensemble.has_value() ? datum.ensemble->name : datum.name;
  constexpr std::string_view kEnsemble = " ensemble";
  if (name.ends_with(kEnsemble)) name.erase(name.size() - kEnsemble.size());
  if (std::optional<std::string> short_name = esri_abbreviation(name)) return *short_name;
  return esri_words(name, true);
}

inline std::string esri_number(double v) { return common::format_shortest_point(v); }

inline std::string esri_geogcs(const crs::GeodeticCrs& g) {
  const crs::GeodeticDatum& d = g.datum;
  const std::string datum = esri_datum(d);
  const double rf = d.ellipsoid.literal_rf.value_or(std::isfinite(d.ellipsoid.rf) ? d.ellipsoid.rf : 0.0);
  const std::string ellipsoid = esri_words(d.ellipsoid_name.value_or("Spheroid"), false);
  const double meridian = d.prime_meridian.longitude * crs::kRadToDeg;
  return "GEOGCS[\"GCS_" + datum + "\",DATUM[\"D_" + datum + "\",SPHEROID[\"" + ellipsoid + "\"," +
         esri_number(d.ellipsoid.a) + "," + esri_number(rf) + "]],PRIMEM[\"" +
         (meridian == 0 ? std::string("Greenwich") : esri_words(d.prime_meridian.name, false)) + "\"," +
         esri_number(meridian) + "],UNIT[\"Degree\",0.0174532925199433]]";
}

inline std::optional<std::string> esri_prj(const crs::Crs& crs) {
  if (const crs::GeodeticCrs* g = crs.as_geodetic(); g != nullptr && crs.kind() == crs::CrsKind::Geographic) {
    if (crs.axis_count() != 2 || !crs::is_degree(g->coordinate_system.axes[0].unit)) return std::nullopt;
    return esri_geogcs(*g);
  }
  const crs::ProjectedCrs* p = crs.as_projected();
  if (p == nullptr || crs.axis_count() != 2 || !crs::is_degree(p->base.coordinate_system.axes[0].unit)) {
    return std::nullopt;
  }
  const crs::Axis& e = p->coordinate_system.axes[0];
  if (e.direction != crs::AxisDirection::East || p->coordinate_system.axes[1].direction != crs::AxisDirection::North) {
    return std::nullopt;
  }
  static const std::map<double, std::string> units = {
      {1.0, "Meter"}, {0.3048006096012192, "Foot_US"}, {0.3048, "Foot"}};
  std::string unit_name;
  for (const auto& [factor, name] : units) {
    if (std::fabs(e.unit.factor / factor - 1) < 1e-12) unit_name = name;
  }
  if (unit_name.empty()) return std::nullopt;
  // ESRI's parameters of each method, from the dataset's (empty: the value given after it).
  using Names = std::vector<std::pair<std::string, std::string>>;
  static const std::map<std::string, std::pair<std::string, Names>> methods = {
      {"Transverse Mercator",
       {"Transverse_Mercator",
        {{"False_Easting", "False easting"}, {"False_Northing", "False northing"},
         {"Central_Meridian", "Longitude of natural origin"}, {"Scale_Factor", "Scale factor at natural origin"},
         {"Latitude_Of_Origin", "Latitude of natural origin"}}}},
      {"Lambert Conic Conformal (2SP)",
       {"Lambert_Conformal_Conic",
        {{"False_Easting", "Easting at false origin"}, {"False_Northing", "Northing at false origin"},
         {"Central_Meridian", "Longitude of false origin"},
         {"Standard_Parallel_1", "Latitude of 1st standard parallel"},
         {"Standard_Parallel_2", "Latitude of 2nd standard parallel"}, {"Scale_Factor", ""},
         {"Latitude_Of_Origin", "Latitude of false origin"}}}},
      {"Lambert Conic Conformal (1SP)",
       {"Lambert_Conformal_Conic",
        {{"False_Easting", "False easting"}, {"False_Northing", "False northing"},
         {"Central_Meridian", "Longitude of natural origin"}, {"Standard_Parallel_1", "Latitude of natural origin"},
         {"Scale_Factor", "Scale factor at natural origin"}, {"Latitude_Of_Origin", "Latitude of natural origin"}}}},
      {"Lambert Azimuthal Equal Area",
       {"Lambert_Azimuthal_Equal_Area",
        {{"False_Easting", "False easting"}, {"False_Northing", "False northing"},
         {"Central_Meridian", "Longitude of natural origin"}, {"Latitude_Of_Origin", "Latitude of natural origin"}}}},
      {"Albers Equal Area",
       {"Albers",
        {{"False_Easting", "Easting at false origin"}, {"False_Northing", "Northing at false origin"},
         {"Central_Meridian", "Longitude of false origin"},
         {"Standard_Parallel_1", "Latitude of 1st standard parallel"},
         {"Standard_Parallel_2", "Latitude of 2nd standard parallel"},
         {"Latitude_Of_Origin", "Latitude of false origin"}}}},
      {"Oblique Stereographic",
       {"Double_Stereographic",
        {{"False_Easting", "False easting"}, {"False_Northing", "False northing"},
         {"Central_Meridian", "Longitude of natural origin"}, {"Scale_Factor", "Scale factor at natural origin"},
         {"Latitude_Of_Origin", "Latitude of natural origin"}}}},
  };
  auto method = methods.find(p->conversion.name);
  if (method == methods.end()) return std::nullopt;
  std::string out = "PROJCS[\"" + esri_words(crs.name(), false) + "\"," + esri_geogcs(p->base) + ",PROJECTION[\"" +
                    method->second.first + "\"]";
  for (const auto& [esri, dataset] : method->second.second) {
    double value = 1.0;
    if (!dataset.empty()) {
      const crs::ConversionParameter* found = nullptr;
      for (const crs::ConversionParameter& c : p->conversion.parameters) {
        if (common::equals_ignore_ascii_case(c.name, dataset)) found = &c;
      }
      if (found == nullptr) return std::nullopt;
      value = found->value * found->unit.factor;
      if (found->unit.kind == crs::UnitKind::Angular) value *= crs::kRadToDeg;
      if (found->unit.kind == crs::UnitKind::Linear) {
        // ESRI states the whole metres a false origin stands for exactly in the CRS's unit.
        if (std::fabs(value - std::round(value)) < 5e-4) value = std::round(value);
        value /= e.unit.factor;
      }
    }
    out += ",PARAMETER[\"" + esri + "\"," + esri_number(value) + "]";
  }
  return out + ",UNIT[\"" + unit_name + "\"," + esri_number(e.unit.factor) + "]]";
}

}  // namespace meridra::db::testing
