#include "crs/wkt/wkt_writer_elements.hpp"

#include <algorithm>
#include <cmath>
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

std::string id_child(std::size_t depth, std::uint32_t code) {
  return wkt_node(depth, "ID", "\"EPSG\"," + std::to_string(code), {});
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

std::string wkt_indent(std::size_t depth) { return std::string(depth * 4, ' '); }

std::string wkt_node_head(std::size_t depth, std::string_view keyword, std::string_view name, std::size_t room) {
  std::string out;
  out.reserve(depth * 4 + keyword.size() + name.size() + 4 + room);
  out.append(depth * 4, ' ');
  out += keyword;
  out += '[';
  out += wkt_quoted(name);
  out += ',';
  return out;
}

std::string wkt_node(std::size_t depth, std::string_view keyword, std::string_view header,
                     const std::vector<std::string>& children) {
  // Sized once: the children of a node are most of its text, and a node is written at every level.
  std::size_t size = depth * 4 + keyword.size() + header.size() + 2;
  for (const std::string& child : children) size += child.size() + 2;
  std::string out;
  out.reserve(size);
  out.append(depth * 4, ' ');
  out += keyword;
  out += '[';
  out += header;
  for (const std::string& child : children) {
    out += ",\n";
    out += child;
  }
  out += ']';
  return out;
}

std::string write_id(const Identifier& identifier, std::size_t depth) {
  const bool bare = common::parse_int64(identifier.code).has_value();
  std::string out;
  out.reserve(depth * 4 + identifier.authority.size() + identifier.code.size() + 10);
  out.append(depth * 4, ' ');
  out += "ID[";
  out += wkt_quoted(identifier.authority);
  out += ',';
  out += bare ? identifier.code : wkt_quoted(identifier.code);
  out += ']';
  return out;
}

std::string write_usage(const Usage& usage, std::size_t depth) {
  const std::string scope = wkt_quoted(usage.scope.value_or("Geodesy"));
  const std::string area = wkt_quoted(usage.area.value_or("World"));
  const std::string inner = wkt_indent(depth + 1);
  // USAGE has no header: its first child follows the bracket on the next line.
  std::string out;
  out.reserve(depth * 4 + 3 * inner.size() + scope.size() + area.size() + 100);
  out.append(depth * 4, ' ');
  out += "USAGE[\n";
  out += inner;
  out += "SCOPE[";
  out += scope;
  out += "],\n";
  out += inner;
  out += "AREA[";
  out += area;
  out += "],\n";
  out += inner;
  out += "BBOX[";
  out += wkt_number_text(usage.south);
  out += ',';
  out += wkt_number_text(usage.west);
  out += ',';
  out += wkt_number_text(usage.north);
  out += ',';
  out += wkt_number_text(usage.east);
  out += "]]";
  return out;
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

std::string write_ensemble(const DatumEnsemble& ensemble, std::size_t depth, bool with_identifier) {
  // Written in one string: an ensemble lists many members, each a node of its own.
  const std::string inner = wkt_indent(depth + 1);
  std::string out;
  out.reserve(depth * 4 + 64 + ensemble.name.size() + ensemble.members.size() * (inner.size() + 48));
  out.append(depth * 4, ' ');
  out += "ENSEMBLE[";
  out += wkt_quoted(ensemble.name);
  for (const EnsembleMembers::Entry& m : ensemble.members) {
    out += ",\n";
    out += inner;
    out += "MEMBER[";
    out += wkt_quoted(m.name);
    out += ']';
  }
  if (ensemble.ellipsoid_name.has_value()) {
    out += ",\n";
    out += inner;
    out += "ELLIPSOID[";
    out += wkt_quoted(*ensemble.ellipsoid_name);
    out += ',';
    out += wkt_number_text(ensemble.a);
    out += ',';
    out += wkt_number_text(ensemble.rf);
    out += ",\n";
    out.append((depth + 2) * 4, ' ');
    out += kWktMetreUnit;
    out += ']';
  }
  const double acc = ensemble.accuracy;
  out += ",\n";
  out += inner;
  out += "ENSEMBLEACCURACY[";
  out += std::isfinite(acc) && acc == std::trunc(acc) ? common::format_fixed(acc, 1) : common::format_shortest(acc);
  out += ']';
  if (with_identifier && ensemble.identifier.has_value()) {
    out += ",\n";
    out += write_id(*ensemble.identifier, depth + 1);
  }
  out += ']';
  return out;
}

std::string write_datum(const GeodeticDatum& datum, std::size_t depth) {
  if (datum.ensemble.has_value()) return write_ensemble(*datum.ensemble, depth, true);
  const engine::Ellipsoid& e = datum.ellipsoid;
  const std::string ellipsoid =
      wkt_node(depth + 1, "ELLIPSOID",
               wkt_quoted(ellipsoid_wkt_name(datum)) + "," + wkt_number_text(e.a) + "," + inverse_flattening_text(e),
               {wkt_indent(depth + 2) + std::string(kWktMetreUnit)});
  std::vector<std::string> children = {ellipsoid};
  if (datum.identifier.has_value()) children.push_back(write_id(*datum.identifier, depth + 1));
  return wkt_node(depth, "DATUM", wkt_quoted(datum_wkt_name(datum)), children);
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

std::string write_prime_meridian(const PrimeMeridian& pm, std::size_t depth) {
  const std::string unit = wkt_indent(depth + 1) + std::string(kWktDegreeUnit);
  if (pm.longitude == 0) return wkt_node(depth, "PRIMEM", "\"Greenwich\",0", {unit});
  return wkt_node(depth, "PRIMEM", wkt_quoted(prime_meridian_wkt_name(pm)) + "," +
                                      wkt_angle_text(pm.longitude, kDegToRad), {unit});
}


std::string write_unit(const UnitOfMeasure& unit, std::size_t depth) {
  switch (unit.kind) {
    case UnitKind::Angular:
      if (is_degree(unit)) return wkt_indent(depth) + std::string(kWktDegreeUnit);
      return wkt_node(depth, "ANGLEUNIT", wkt_quoted(unit.name) + "," + wkt_number_text(unit.factor), {});
    case UnitKind::Scale:
      return wkt_indent(depth) + std::string(kWktUnityUnit);
    case UnitKind::Linear:
      break;
  }
  if (is_metre(unit)) return wkt_indent(depth) + std::string(kWktMetreUnit);
  return wkt_node(depth, "LENGTHUNIT", wkt_quoted(unit.name) + "," + wkt_number_text(unit.factor), {});
}

std::string write_plain_parameter(std::string_view name, double value, std::size_t depth) {
  return wkt_node(depth, "PARAMETER", wkt_quoted(name) + "," + wkt_number_text(value), {});
}

std::string write_parameter(std::string_view name, double value, std::string_view unit_kind, std::size_t depth) {
  const std::string_view unit = unit_kind == "angle"   ? kWktDegreeUnit
                                : unit_kind == "scale" ? kWktUnityUnit
                                                       : kWktMetreUnit;
  // The node wkt_node writes of the unit and the ID, written in one string: every conversion writes a few,
  // at every to_wkt.
  const std::string child_indent = wkt_indent(depth + 1);
  // Sized once: past the name, its number (at most 24 characters), the unit, the ID and the punctuation.
  std::string out = wkt_node_head(depth, "PARAMETER", name, 2 * child_indent.size() + unit.size() + 64);
  out += wkt_number_text(value);
  out += ",\n";
  out += child_indent;
  out += unit;
  if (const std::optional<std::uint32_t> code = epsg_parameter_code(name)) {
    out += ",\n";
    out += child_indent;
    out += "ID[\"EPSG\",";
    out += std::to_string(*code);
    out += ']';
  }
  out += ']';
  return out;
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

std::string utm_zone_text(const std::vector<ProjParam>& proj_params) {
  // The zone the projection computes with: without "+zone", the zone of "+lon_0" (31 without either),
  // never a zone 0 on the meridian 183 W.
  if (const engine::OpResult<int> zone = projections::utm_zone(proj_param_list(proj_params)); zone.ok()) {
    return common::format_int(*zone);
  }
  for (const ProjParam& p : proj_params) {
    if (p.key == "zone" && p.value.has_value()) return *p.value;
  }
  return "0";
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

std::string write_conversion(const Conversion& conversion, std::size_t depth, std::string_view keyword) {
  const bool utm = conversion.method == "utm";
  const bool south = utm && utm_is_south(conversion.proj_params);
  const std::string zone = utm ? utm_zone_text(conversion.proj_params) : std::string();
  std::string name;
  if (utm) {
    name = "UTM zone " + zone + (south ? "S" : "N");
  } else {
    name = conversion.name.empty() ? conversion.method : conversion.name;
  }
  std::string method = conversion.name;
  if (method.empty()) method = std::string(proj_to_epsg_method(conversion.method).value_or(conversion.method));

  std::vector<std::string> children;
  std::vector<std::string> method_children;
  if (auto code = epsg_method_code(method)) method_children.push_back(id_child(depth + 2, *code));
  children.push_back(wkt_node(depth + 1, "METHOD", wkt_quoted(method), method_children));

  if (utm) {
    children.push_back(write_parameter("Latitude of natural origin", 0, "angle", depth + 1));
    children.push_back(
        write_parameter("Longitude of natural origin", central_meridian_of_zone(zone), "angle", depth + 1));
    children.push_back(write_parameter("Scale factor at natural origin", 0.9996, "scale", depth + 1));
    children.push_back(write_parameter("False easting", 500000, "length", depth + 1));
    children.push_back(write_parameter("False northing", south ? 10000000 : 0, "length", depth + 1));
  } else if (!conversion.parameters.empty()) {
    for (const ConversionParameter& p : conversion.parameters) {
      children.push_back(write_parameter(p.name, p.value, unit_kind_text(p.unit.kind), depth + 1));
    }
  } else if (std::optional<std::vector<ConversionParameter>> in_use = parameters_in_use_of(conversion, method)) {
    for (const ConversionParameter& p : *in_use) {
      children.push_back(write_parameter(p.name, p.value, unit_kind_text(p.unit.kind), depth + 1));
    }
  } else {
    for (const ProjParam& p : conversion.proj_params) {
      if (!p.value.has_value() || p.key == "zone" || p.key == "south") continue;
      auto described = exact_proj_to_epsg_parameter(p.key);
      const std::optional<double> value = proj_param_number(p);
      if (!described.has_value() || !value.has_value()) continue;
      children.push_back(write_parameter(described->name, *value, described->unit_kind, depth + 1));
    }
  }
  // The values the method fixes (the Krovak Modified's evaluation point and coefficients), which the
  // projection holds as constants: the text states them as the method defines them.
  for (const ConversionParameter& p : fixed_method_parameters(conversion.method)) {
    const bool given = std::any_of(
        conversion.parameters.begin(), conversion.parameters.end(),
        [&](const ConversionParameter& q) { return common::equals_ignore_ascii_case(q.name, p.name); });
    if (!given) children.push_back(write_parameter(p.name, p.value, unit_kind_text(p.unit.kind), depth + 1));
  }
  return wkt_node(depth, keyword, wkt_quoted(name), children);
}

}  // namespace meridra::crs
