#include "crs/wkt/wkt_writer_elements.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/fixed_method_parameters.hpp"
#include "crs/name_tables.hpp"
#include "crs/wkt/wkt_elements.hpp"
#include "crs/wkt/wkt_text.hpp"
#include "engine/core/builtin_tables.hpp"
#include "projections/tmerc.hpp"

namespace meridra::crs {

namespace {

bool is_wgs84_figure(const engine::Ellipsoid& e) {
  return std::fabs(e.a - 6378137.0) < 0.5 && std::fabs(e.rf - 298.257223563) < 1e-6;
}

// An EPSG code's ID as the next child of a node, where there is a code.
void epsg_id_child(std::string& out, std::optional<std::uint32_t> code, std::size_t depth) {
  if (!code.has_value()) return;
  out += ",\n";
  out.append(depth * 4, ' ');
  out += "ID[\"EPSG\",";
  append_wkt_number(out, *code);
  out += ']';
}

std::string_view unit_kind_text(UnitKind kind) {
  switch (kind) {
    case UnitKind::Angular: return "angle";
    case UnitKind::Scale: return "scale";
    case UnitKind::Linear: break;
  }
  return "length";
}

}  // namespace

void open_wkt_node(std::string& out, std::size_t depth, std::string_view keyword, std::string_view name) {
  if (name.find('"') != std::string_view::npos) {
    out.append(depth * 4, ' ');
    out += keyword;
    out += '[';
    append_wkt_quoted(out, name);
    return;
  }
  // The common case, a name without quotes: the text grows once, by the opening's length in spaces, and the
  // keyword and name are copied over those past the indent.
  const std::size_t at = out.size() + depth * 4;
  out.append(depth * 4 + keyword.size() + name.size() + 3, ' ');
  char* p = out.data() + at;
  std::memcpy(p, keyword.data(), keyword.size());
  p += keyword.size();
  *p++ = '[';
  *p++ = '"';
  std::memcpy(p, name.data(), name.size());
  p[name.size()] = '"';
}

void append_wkt_leaf(std::string& out, std::size_t depth, std::string_view keyword, std::string_view header) {
  out.append(depth * 4, ' ');
  out += keyword;
  out += '[';
  out += header;
  out += ']';
}

void append_id(std::string& out, const Identifier& identifier, std::size_t depth) {
  out.append(depth * 4, ' ');
  out += "ID[";
  append_wkt_quoted(out, identifier.authority);
  out += ',';
  if (common::parse_int64(identifier.code).has_value()) {
    out += identifier.code;
  } else {
    append_wkt_quoted(out, identifier.code);
  }
  out += ']';
}

std::string write_id(const Identifier& identifier, std::size_t depth) {
  return wkt_text_of([&](std::string& out) { append_id(out, identifier, depth); });
}

void append_usage(std::string& out, const Usage& usage, std::size_t depth) {
  // USAGE has no header: its first child follows the bracket on the next line.
  out.append(depth * 4, ' ');
  out += "USAGE[\n";
  out.append((depth + 1) * 4, ' ');
  out += "SCOPE[";
  append_wkt_quoted(out, usage.scope.has_value() ? std::string_view(*usage.scope) : "Geodesy");
  out += "],\n";
  out.append((depth + 1) * 4, ' ');
  out += "AREA[";
  append_wkt_quoted(out, usage.area.has_value() ? std::string_view(*usage.area) : "World");
  out += "],\n";
  out.append((depth + 1) * 4, ' ');
  out += "BBOX[";
  append_wkt_number(out, usage.south);
  out += ',';
  append_wkt_number(out, usage.west);
  out += ',';
  append_wkt_number(out, usage.north);
  out += ',';
  append_wkt_number(out, usage.east);
  out += "]]";
}

std::string write_usage(const Usage& usage, std::size_t depth) {
  return wkt_text_of([&](std::string& out) { append_usage(out, usage, depth); });
}

std::string ellipsoid_wkt_name(const GeodeticDatum& datum) {
  if (datum.ellipsoid_name.has_value()) return *datum.ellipsoid_name;
  // By its figure, whatever the datum is called: a datum named after WGS 84 may lie on another.
  if (is_wgs84_figure(datum.ellipsoid)) return "WGS 84";
  if (datum.ellipsoid_keyword.has_value()) return *datum.ellipsoid_keyword;
  return "unknown";
}

std::string inverse_flattening_text(const engine::Ellipsoid& e) {
  // The figure as it was defined, as the PROJ writer gives it. A flattening so small that its inverse is
  // infinite ("+f=1e-320") is a sphere to double precision, which WKT writes as 0: "inf" would not read back.
  const double rf = e.defining_rf();
  return std::isfinite(rf) ? wkt_number_text(rf) : "0";
}

void append_ensemble(std::string& out, const DatumEnsemble& ensemble, std::size_t depth, bool with_identifier) {
  open_wkt_node(out, depth, "ENSEMBLE", ensemble.name);
  for (const EnsembleMembers::Entry& m : ensemble.members) {
    out += ",\n";
    open_wkt_node(out, depth + 1, "MEMBER", m.name);
    out += ']';
  }
  if (ensemble.ellipsoid_name.has_value()) {
    out += ",\n";
    open_wkt_node(out, depth + 1, "ELLIPSOID", *ensemble.ellipsoid_name);
    out += ',';
    append_wkt_number(out, ensemble.a);
    out += ',';
    append_wkt_number(out, ensemble.rf);
    out += ",\n";
    out.append((depth + 2) * 4, ' ');
    out += kWktMetreUnit;
    out += ']';
  }
  const double acc = ensemble.accuracy;
  out += ",\n";
  out.append((depth + 1) * 4, ' ');
  out += "ENSEMBLEACCURACY[";
  if (std::isfinite(acc) && acc == std::trunc(acc)) {
    // A whole number keeps one decimal ("2.0"); up to the 309 integer digits of the largest double.
    char buf[400];
    const std::to_chars_result written = std::to_chars(buf, buf + sizeof buf, acc, std::chars_format::fixed, 1);
    out.append(buf, written.ptr);
  } else {
    append_wkt_number(out, acc);
  }
  out += ']';
  if (with_identifier && ensemble.identifier.has_value()) {
    out += ",\n";
    append_id(out, *ensemble.identifier, depth + 1);
  }
  out += ']';
}

std::string write_ensemble(const DatumEnsemble& ensemble, std::size_t depth, bool with_identifier) {
  return wkt_text_of([&](std::string& out) { append_ensemble(out, ensemble, depth, with_identifier); });
}

void open_ellipsoid_node(std::string& out, const GeodeticDatum& datum, std::size_t depth, std::string_view keyword) {
  open_wkt_node(out, depth, keyword, ellipsoid_wkt_name(datum));
  out += ',';
  append_wkt_number(out, datum.ellipsoid.a);
  out += ',';
  out += inverse_flattening_text(datum.ellipsoid);
}

void append_datum(std::string& out, const GeodeticDatum& datum, std::size_t depth) {
  if (datum.ensemble.has_value()) {
    append_ensemble(out, *datum.ensemble, depth, true);
    return;
  }
  open_wkt_node(out, depth, "DATUM", datum_wkt_name(datum));
  out += ",\n";
  open_ellipsoid_node(out, datum, depth + 1, "ELLIPSOID");
  out += ",\n";
  out.append((depth + 2) * 4, ' ');
  out += kWktMetreUnit;
  out += ']';
  if (datum.identifier.has_value()) {
    out += ",\n";
    append_id(out, *datum.identifier, depth + 1);
  }
  out += ']';
}

std::string write_datum(const GeodeticDatum& datum, std::size_t depth) {
  return wkt_text_of([&](std::string& out) { append_datum(out, datum, depth); });
}

std::string datum_wkt_name(const GeodeticDatum& datum) {
  // A realization of WGS 84 ("World Geodetic System 1984 (G1762)") keeps its name: written as WGS 84's, it
  // read back as the ensemble, whose operations are others.
  if (datum.datum_keyword == "WGS84" && (datum.name.empty() || datum.name == *datum.datum_keyword)) {
    return "World Geodetic System 1984";
  }
  return datum.name.empty() ? "unknown" : datum.name;
}

std::string prime_meridian_wkt_name(const PrimeMeridian& pm) {
  if (pm.name.empty()) return "unknown";
  if (engine::prime_meridian_by_name(pm.name) == nullptr) return pm.name;
  // The engine's keywords are the dataset's names in lower case.
  std::string name = pm.name;
  name.front() = common::ascii_upper(name.front());
  return name;
}

std::string wkt_angle_text(double radians, double factor) {
  const double v = radians / factor;
  if (!std::isfinite(v)) return wkt_number_text(v);
  // The quotient is within an ulp or two of a value whose product gives the radians back exactly.
  double down = v;
  double up = v;
  for (int step = 0; step < 4; ++step) {
    if (up * factor == radians) return wkt_number_text(up);
    if (down * factor == radians) return wkt_number_text(down);
    up = std::nextafter(up, std::numeric_limits<double>::infinity());
    down = std::nextafter(down, -std::numeric_limits<double>::infinity());
  }
  return wkt_number_text(v);
}

void append_prime_meridian(std::string& out, const PrimeMeridian& pm, std::size_t depth) {
  if (pm.longitude == 0) {
    out.append(depth * 4, ' ');
    out += "PRIMEM[\"Greenwich\",0";
  } else {
    open_wkt_node(out, depth, "PRIMEM", prime_meridian_wkt_name(pm));
    out += ',';
    out += wkt_angle_text(pm.longitude, kDegToRad);
  }
  out += ",\n";
  out.append((depth + 1) * 4, ' ');
  out += kWktDegreeUnit;
  out += ']';
}

std::string write_prime_meridian(const PrimeMeridian& pm, std::size_t depth) {
  return wkt_text_of([&](std::string& out) { append_prime_meridian(out, pm, depth); });
}

void append_unit(std::string& out, const UnitOfMeasure& unit, std::size_t depth) {
  std::string_view keyword = "LENGTHUNIT";
  switch (unit.kind) {
    case UnitKind::Angular:
      if (is_degree(unit)) {
        out.append(depth * 4, ' ');
        out += kWktDegreeUnit;
        return;
      }
      keyword = "ANGLEUNIT";
      break;
    case UnitKind::Scale:
      out.append(depth * 4, ' ');
      out += kWktUnityUnit;
      return;
    case UnitKind::Linear:
      if (is_metre(unit)) {
        out.append(depth * 4, ' ');
        out += kWktMetreUnit;
        return;
      }
      break;
  }
  open_wkt_node(out, depth, keyword, unit.name);
  out += ',';
  append_wkt_number(out, unit.factor);
  out += ']';
}

void append_plain_parameter(std::string& out, std::string_view name, double value, std::size_t depth) {
  open_wkt_node(out, depth, "PARAMETER", name);
  out += ',';
  append_wkt_number(out, value);
  out += ']';
}

void append_parameter(std::string& out, std::string_view name, double value, std::string_view unit_kind,
                      std::size_t depth) {
  const std::string_view unit = unit_kind == "angle"   ? kWktDegreeUnit
                                : unit_kind == "scale" ? kWktUnityUnit
                                                       : kWktMetreUnit;
  open_wkt_node(out, depth, "PARAMETER", name);
  out += ',';
  append_wkt_number(out, value);
  out += ",\n";
  out.append((depth + 1) * 4, ' ');
  out += unit;
  epsg_id_child(out, epsg_parameter_code(name), depth + 1);
  out += ']';
}

std::optional<EpsgParameter> exact_proj_to_epsg_parameter(std::string_view key) {
  // The projections read their keys as written: "+LAT_0" is no latitude of origin to any of them.
  const std::optional<EpsgParameter> described = proj_to_epsg_parameter(key);
  if (!described.has_value() || proj_parameter_key(described->name) != key) return std::nullopt;
  return described;
}

std::optional<std::vector<ConversionParameter>> parameters_in_use_of(const Conversion& conversion,
                                                                     std::string_view method_name) {
  // Which parameters a projection reads does not depend on the figure it runs on.
  const engine::OpResult<engine::Ellipsoid> figure = engine::Ellipsoid::named("GRS80");
  if (!figure.ok()) return std::nullopt;
  const engine::OpResult<engine::ProjectionReading> reading = read_conversion(conversion, *figure);
  if (!reading.ok()) return std::nullopt;
  return parameters_in_use(conversion, method_name, *reading);
}

namespace {

// utm_zone_text, with the PROJ view already read as the projection reads it.
std::string utm_zone_text_of(const std::vector<ProjParam>& proj_params, const engine::ParamList& params) {
  // The zone the projection computes with: without "+zone", the zone of "+lon_0" (31 without either),
  // never a zone 0 on the meridian 183 W.
  if (const engine::OpResult<int> zone = projections::utm_zone(params); zone.ok()) {
    return common::format_int(*zone);
  }
  for (const ProjParam& p : proj_params) {
    if (p.key == "zone" && p.value.has_value()) return *p.value;
  }
  return "0";
}

}  // namespace

std::string utm_zone_text(const std::vector<ProjParam>& proj_params) {
  return utm_zone_text_of(proj_params, proj_param_list(proj_params));
}

bool utm_is_south(const std::vector<ProjParam>& proj_params) {
  // As the projection reads the flag: "+south=false" is north.
  return proj_param_list(proj_params).get_bool("south");
}

bool has_proj_key(const std::vector<ProjParam>& proj_params, std::string_view key) {
  for (const ProjParam& p : proj_params) {
    if (p.key == key) return true;
  }
  return false;
}

std::optional<double> proj_param_number(const ProjParam& param) {
  // The PROJ-string reader refuses the texts that give none, unless an earlier bare entry with the same
  // key kept it from reading this one.
  if (!param.value.has_value()) return std::nullopt;
  const std::optional<double> value = common::parse_double(*param.value);
  if (!value.has_value() || !std::isfinite(*value)) return std::nullopt;
  return value;
}

namespace {

double central_meridian_of_zone(std::string_view zone_text) {
  auto zone = common::parse_int64(zone_text);
  // The zone is at most a few digits in any real text; a huge one still gives a finite double.
  return zone.has_value() ? 6.0 * static_cast<double>(*zone) - 183 : -183.0;
}

}  // namespace

double utm_central_meridian(const std::vector<ProjParam>& proj_params) {
  return central_meridian_of_zone(utm_zone_text(proj_params));
}

void append_conversion(std::string& out, const Conversion& conversion, std::size_t depth, std::string_view keyword) {
  const bool utm = conversion.method == "utm";
  bool south = false;
  std::string zone;
  if (utm) {
    // One reading of the PROJ view for both the zone and the hemisphere.
    const engine::ParamList params = proj_param_list(conversion.proj_params);
    south = params.get_bool("south");
    zone = utm_zone_text_of(conversion.proj_params, params);
    open_wkt_node(out, depth, keyword, "UTM zone " + zone + (south ? "S" : "N"));
  } else {
    open_wkt_node(out, depth, keyword, conversion.name.empty() ? conversion.method : conversion.name);
  }
  std::string_view method = conversion.name;
  if (method.empty()) method = proj_to_epsg_method(conversion.method).value_or(conversion.method);

  out += ",\n";
  open_wkt_node(out, depth + 1, "METHOD", method);
  epsg_id_child(out, epsg_method_code(method), depth + 2);
  out += ']';

  const auto parameter = [&](std::string_view name, double value, std::string_view unit_kind) {
    out += ",\n";
    append_parameter(out, name, value, unit_kind, depth + 1);
  };
  if (utm) {
    parameter("Latitude of natural origin", 0, "angle");
    parameter("Longitude of natural origin", central_meridian_of_zone(zone), "angle");
    parameter("Scale factor at natural origin", 0.9996, "scale");
    parameter("False easting", 500000, "length");
    parameter("False northing", south ? 10000000 : 0, "length");
  } else if (!conversion.parameters.empty()) {
    for (const ConversionParameter& p : conversion.parameters) {
      parameter(p.name, p.value, unit_kind_text(p.unit.kind));
    }
  } else if (std::optional<std::vector<ConversionParameter>> in_use =
                 parameters_in_use_of(conversion, method)) {
    for (const ConversionParameter& p : *in_use) parameter(p.name, p.value, unit_kind_text(p.unit.kind));
  } else {
    for (const ProjParam& p : conversion.proj_params) {
      if (!p.value.has_value() || p.key == "zone" || p.key == "south") continue;
      auto described = exact_proj_to_epsg_parameter(p.key);
      const std::optional<double> value = proj_param_number(p);
      if (!described.has_value() || !value.has_value()) continue;
      parameter(described->name, *value, described->unit_kind);
    }
  }
  // The values the method fixes (the Krovak Modified's evaluation point and coefficients), which the
  // projection holds as constants: the text states them as the method defines them.
  for (const ConversionParameter& p : fixed_method_parameters(conversion.method)) {
    const bool given = std::any_of(
        conversion.parameters.begin(), conversion.parameters.end(),
        [&](const ConversionParameter& q) { return common::equals_ignore_ascii_case(q.name, p.name); });
    if (!given) parameter(p.name, p.value, unit_kind_text(p.unit.kind));
  }
  out += ']';
}

std::string write_conversion(const Conversion& conversion, std::size_t depth, std::string_view keyword) {
  return wkt_text_of([&](std::string& out) { append_conversion(out, conversion, depth, keyword); });
}

}  // namespace meridra::crs
