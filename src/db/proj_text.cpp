/*
 * Writes the PROJ text of a CRS in parts, which are plain strings joined with blanks. The datum
 * part comes from a fixed keyword or from the datum and ellipsoid rows, with the prime meridian
 * looked up separately and put at its end. A conversion takes two steps: its parameters become
 * PROJ keys with values in degrees or metres, then the method name and those values become a
 * projection. The datum and units parts enter that second step as finished text, so they have to
 * be built first. Nothing is kept between calls.
 */
#include "db/proj_text.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/utm_zone.hpp"
#include "db/angles.hpp"
#include "db/sql_rows.hpp"
#include "engine/core/builtin_tables.hpp"
#include "engine/core/dms.hpp"

namespace meridra::db {
namespace {

// Kind Other, naming the method.
common::Err<engine::OpError> method_not_supported(std::string_view method) {
  return common::Err{engine::OpError(engine::OpErrorKind::Other,
                                     "the conversion method " + std::string(method) + " is not supported")};
}

using common::format_shortest;

// Pi / 180, to compare a meridian read in degrees with the engine's own in radians.
constexpr double kDegreeInRadians = 0.017453292519943295;

// A length unit that PROJ knows by keyword.
struct UnitRow {
  // The EPSG unit code, four characters in each row; unit_proj_string relies on that length.
  std::string_view code;
  std::string_view proj;
  // Metres in one unit.
  double factor;
};

// Searched by code first, then by factor in this order.
constexpr UnitRow kUnits[] = {
    {"1025", "mm", 0.001},       {"1033", "cm", 0.01},
    {"9001", "m", 1},            {"9002", "ft", 0.3048},
    {"9003", "us-ft", 0.3048006096012192},
    {"9014", "fath", 1.8288},    {"9030", "kmi", 1852},
    {"9033", "us-ch", 20.11684023368047},
    {"9035", "us-mi", 1609.347218694437},
    {"9036", "km", 1000},        {"9081", "ind-ft", 0.30479841},
    {"9085", "ind-yd", 0.91439523},
    {"9093", "mi", 1609.344},    {"9096", "yd", 0.9144},
    {"9097", "ch", 20.1168},     {"9098", "link", 0.201168},
};

// The prime-meridian part; none for Greenwich or when anything on the way cannot be read.
std::optional<std::string> prime_meridian_part(const CrsDatabase& db, std::string_view datum_code) {
  engine::OpResult<GeodeticDatumRecord> datum = query_geodetic_datum(db, "EPSG", datum_code);
  if (!datum.ok()) return std::nullopt;
  engine::OpResult<PrimeMeridianRecord> pm = query_prime_meridian(db, "EPSG", datum->prime_meridian_code);
  if (!pm.ok()) return std::nullopt;
  const double degrees = angle_to_degrees(db, pm->longitude, pm->uom_code);
  // The test is for exactly zero and comes before the name, so a meridian at zero gets no part
  // whatever it is called.
  if (degrees == 0.0) return std::nullopt;
  const std::string name = common::to_ascii_lower(pm->name);
  if (name != "greenwich") {
    // The engine's own meridian of that name stands in only when it is the same meridian.
    if (const engine::PrimeMeridianDef* builtin = engine::prime_meridian_by_name(name)) {
      engine::OpResult<double> radians = engine::dms_to_rad(builtin->longitude);
      // 1e-10 radians is about 0.6 mm along the equator, so a name is written only where it stands
      // for the same longitude as the row.
      if (radians.ok() && std::fabs(*radians - degrees * kDegreeInRadians) < 1e-10) return "+pm=" + name;
    }
  }
  // Also reached by a meridian named greenwich whose longitude is not zero: the number keeps an
  // offset that the name would lose.
  return "+pm=" + format_shortest(degrees);
}

// The UTM zone of a Transverse Mercator whose parameters are a zone's own numbers (crs/utm_zone.hpp), else
// none: a grid near a zone (the BLM zones' false easting of 1640416.67 US survey feet, a millimetre east of
// the zone's) computes with its own numbers.
std::optional<crs::UtmZoneOf> utm_zone(const crs::EpsgProjection& p) {
  const std::optional<double> k_0 = p.slot("k_0");
  // The scale may be filed under either key, and k_0 wins when both are there.
  const std::optional<double> scale = k_0 ? k_0 : p.slot("k");
  const std::optional<double> x_0 = p.slot("x_0");
  // Scale and false easting have no default here, so without them no zone is claimed; a missing
  // latitude, longitude or false northing counts as zero.
  if (!scale || !x_0) return std::nullopt;
  return crs::utm_zone_of(p.slot("lat_0").value_or(0.0), p.slot("lon_0").value_or(0.0), *scale, *x_0,
                          p.slot("y_0").value_or(0.0));
}

// The ellipsoid the datum text names; the projection of a method needs it only for a rule that depends
// on the figure (the Belgian rotation), so a text that does not read leaves a sphere.
engine::Ellipsoid ellipsoid_of_datum_text(std::string_view datum) {
  // A datum part alone is no CRS, so it is wrapped in a geographic one that the reader can parse.
  engine::OpResult<crs::Crs> geographic = crs::parse_proj_string("+proj=longlat " + std::string(datum) + " +type=crs");
  if (geographic.ok() && geographic->as_geodetic() != nullptr) return geographic->as_geodetic()->datum.ellipsoid;
  return engine::Ellipsoid{};
}

}  // namespace

engine::OpResult<std::string> datum_proj_string(const CrsDatabase& db, std::string_view datum_code) {
  std::string part;
  // These codes get their keyword without reading an ellipsoid. WGS84 and NAD83 are named as
  // datums, while the GRS80 group gives only the figure and carries no datum name.
  if (datum_code == "6326") {
    part = "+datum=WGS84";
  } else if (datum_code == "6269") {
    part = "+datum=NAD83";
  } else if (datum_code == "6258" || datum_code == "6283" || datum_code == "6612" || datum_code == "6019") {
    part = "+ellps=GRS80";
  } else {
    MERIDRA_TRY(GeodeticDatumRecord datum, query_geodetic_datum(db, "EPSG", datum_code));
    MERIDRA_TRY(part, ellipsoid_proj_string(db, datum.ellipsoid_code));
  }
  // Runs for the fixed codes too. A meridian that cannot be read is left out rather than reported,
  // so the text then reads as if from Greenwich.
  if (std::optional<std::string> pm = prime_meridian_part(db, datum_code)) part += " " + *pm;
  return part;
}

engine::OpResult<std::string> ellipsoid_proj_string(const CrsDatabase& db, std::string_view ellipsoid_code) {
  const std::string_view e = ellipsoid_code;
  if (e == "7030") return std::string("+ellps=WGS84");
  if (e == "7019") return std::string("+ellps=GRS80");
  if (e == "7001") return std::string("+ellps=airy");
  if (e == "7008") return std::string("+ellps=clrk66");
  MERIDRA_TRY(EllipsoidRecord ellipsoid, query_ellipsoid(db, "EPSG", e));
  const std::string a = format_shortest(ellipsoid.semi_major_axis);
  // The inverse flattening is preferred when the row has both it and a semi-minor axis; with
  // neither, the figure is written as a sphere, b equal to a.
  if (ellipsoid.inv_flattening) return "+a=" + a + " +rf=" + format_shortest(*ellipsoid.inv_flattening);
  if (ellipsoid.semi_minor_axis) return "+a=" + a + " +b=" + format_shortest(*ellipsoid.semi_minor_axis);
  return "+a=" + a + " +b=" + a;
}

std::vector<ProjUnitParameter> conversion_parameters_in_proj_units(const CrsDatabase& db,
                                                                  const ConversionRecord& conversion) {
  std::vector<ProjUnitParameter> out;
  for (const ConversionParameterRecord& parameter : conversion.parameters) {
    const std::optional<std::string_view> key = crs::proj_key_for_parameter(conversion.method_name, parameter.name);
    // A parameter without a PROJ key for this method is dropped, so the result may be shorter than
    // the conversion's list.
    if (!key) continue;
    double value = parameter.value;
    switch (crs::proj_key_kind(*key)) {
      case crs::ProjKeyKind::Angle:
        value = angle_to_degrees(db, value, parameter.uom_code);
        break;
      case crs::ProjKeyKind::Length: {
        engine::OpResult<UnitOfMeasureRecord> unit = query_unit_of_measure(db, "EPSG", parameter.uom_code);
        // A false easting of 1640416.67 US survey feet becomes about 500000.001 m. If the unit
        // cannot be read or is no length, the value stays as stored.
        if (unit.ok() && unit->type == "length") value *= unit->conv_factor;
        break;
      }
      case crs::ProjKeyKind::Other:
        break;
    }
    out.push_back(ProjUnitParameter{parameter.name, *key, value});
  }
  return out;
}

engine::OpResult<std::string> projection_proj_string(const CrsDatabase& db, const ConversionRecord& conversion,
                                                     std::string_view datum, std::string_view units) {
  return projection_proj_string_of(conversion.method_name, conversion_parameters_in_proj_units(db, conversion), datum,
                                   units);
}

engine::OpResult<std::string> projection_proj_string_of(std::string_view method_name,
                                                        const std::vector<ProjUnitParameter>& parameters,
                                                        std::string_view datum, std::string_view units) {
  const std::optional<crs::ProjProjection> projection = crs::proj_projection_for_method(method_name);
  if (!projection) return method_not_supported(method_name);
  // The whole text is fixed, a sphere of radius 6378137 m in metres: the parameters, datum and
  // units passed in are not used.
  if (projection->name == "webmerc") {
    return std::string(
        "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs +type=crs");
  }
  std::vector<std::pair<std::string_view, double>> values;
  for (const ProjUnitParameter& parameter : parameters) values.emplace_back(parameter.key, parameter.value);
  const engine::Ellipsoid ellipsoid =
      crs::epsg_projection_needs_ellipsoid(method_name) ? ellipsoid_of_datum_text(datum) : engine::Ellipsoid{};
  // The method has a projection name by now, but its parameters may still give no projection; that
  // ends in the same error as an unknown method.
  const std::optional<crs::EpsgProjection> p = crs::epsg_projection(method_name, values, ellipsoid);
  if (!p) return method_not_supported(method_name);
  // The UTM shortcut is taken only for a plain Transverse Mercator: a flag such as +axis=wsu changes the
  // CRS's meaning, and "+proj=utm" could not carry it.
  if (p->projection.name == "tmerc" && p->projection.flags.empty() && units == " +units=m") {
    if (const std::optional<crs::UtmZoneOf> utm = utm_zone(*p)) {
      // Zone 33 in the south on WGS84 gives "+proj=utm +zone=33 +south +datum=WGS84 +units=m
      // +no_defs +type=crs".
      return "+proj=utm +zone=" + common::format_int(utm->zone) + (utm->south ? " +south" : "") + " " +
             std::string(datum) + std::string(units) + " +no_defs +type=crs";
    }
  }
  std::string text = "+proj=" + std::string(p->projection.name);
  for (const crs::ProjParam& param : p->proj_params(&format_shortest)) {
    text += " +" + param.key;
    // A parameter without a value is written as a bare "+key".
    if (param.value) text += "=" + *param.value;
  }
  text += " " + std::string(datum) + std::string(units) + " +no_defs +type=crs";
  return text;
}

std::string unit_proj_string(std::string_view unit_code, double factor) {
  // A known code decides on its own, even if the factor passed with it differs.
  if (unit_code.size() == 4) {
    for (const UnitRow& row : kUnits) {
      if (row.code == unit_code) return " +units=" + std::string(row.proj);
    }
  }
  // Relative above one metre and absolute below: 1609.344 allows about 1.6e-7, while 0.3048 allows
  // 1e-10, far less than the 6.1e-7 between the foot and the US survey foot.
  const double tolerance = std::max(std::fabs(factor), 1.0) * 1e-10;
  for (const UnitRow& row : kUnits) {
    if (std::fabs(row.factor - factor) < tolerance) return " +units=" + std::string(row.proj);
  }
  return " +to_meter=" + format_shortest(factor);
}

}  // namespace meridra::db
