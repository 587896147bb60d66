#include "crs/wkt/wkt_writer.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "crs/bound_crs.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/map_axes.hpp"
#include "crs/name_tables.hpp"
#include "crs/stated_shift.hpp"
#include "crs/wkt/wkt2_writer.hpp"
#include "crs/wkt/wkt_text.hpp"
#include "crs/wkt/wkt_read_back.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "crs/wkt/wkt_writer_elements.hpp"

namespace meridra::crs {

using engine::OpResult;

namespace {

const char kDegreeUnit1[] = "UNIT[\"degree\",0.0174532925199433]";
const char kMetreUnit1[] = "UNIT[\"metre\",1]";

// The separator before each child of a node.
void next_child(std::string& out) { out += ",\n"; }

void unit1(std::string& out, const UnitOfMeasure& unit, std::size_t d) {
  if (unit.kind == UnitKind::Angular && is_degree(unit)) {
    out.append(d * 4, ' ');
    out += kDegreeUnit1;
  } else if (unit.kind == UnitKind::Linear && is_metre(unit)) {
    out.append(d * 4, ' ');
    out += kMetreUnit1;
  } else {
    open_wkt_node(out, d, "UNIT", unit.name);
    out += ',';
    append_wkt_number(out, unit.factor);
    out += ']';
  }
}

UnitOfMeasure angular_unit_of(const CoordinateSystem& cs) {
  if (!cs.axes.empty() && cs.axes.front().unit.kind == UnitKind::Angular) return cs.axes.front().unit;
  return unit_degree();
}

bool is_east_west(AxisDirection d) { return d == AxisDirection::East || d == AxisDirection::West; }

void primem1(std::string& out, const PrimeMeridian& pm, const UnitOfMeasure& angular, std::size_t d) {
  if (pm.longitude == 0) {
    append_wkt_leaf(out, d, "PRIMEM", "\"Greenwich\",0");
    return;
  }
  // WKT1 states the prime meridian in the GEOGCS's angular unit.
  const double factor = is_degree(angular) ? kDegToRad : angular.factor;
  open_wkt_node(out, d, "PRIMEM", prime_meridian_wkt_name(pm));
  out += ',';
  out += wkt_angle_text(pm.longitude, factor);
  out += ']';
}

// A value that stands in a number position must be exactly one WKT number, or the structure breaks.
bool is_wkt_number(std::string_view text) {
  auto tokens = tokenize_wkt(text);
  return tokens.ok() && tokens->size() == 1 && tokens->front().kind == WktToken::Kind::Number;
}

// Sizes of the units WKT1 parameters are stated in: lengths in the PROJCS unit, angles in the GEOGCS unit.
struct ParameterUnits {
  UnitOfMeasure linear;
  UnitOfMeasure angular;

  // From the model's metres or degrees into the text's units.
  double length(double metres) const { return is_metre(linear) ? metres : metres / linear.factor; }
  double angle(double degrees) const {
    return is_degree(angular) ? degrees : degrees * kDegToRad / angular.factor;
  }
  double convert(double value, std::string_view unit_kind) const {
    if (unit_kind == "length") return length(value);
    if (unit_kind == "angle") return angle(value);
    return value;
  }
  bool changes(std::string_view unit_kind) const {
    return (unit_kind == "length" && !is_metre(linear)) || (unit_kind == "angle" && !is_degree(angular));
  }
};

std::string_view unit_kind_of(std::string_view proj_key) {
  switch (proj_key_kind(proj_key)) {
    case ProjKeyKind::Angle: return "angle";
    case ProjKeyKind::Length: return "length";
    case ProjKeyKind::Other: break;
  }
  return "scale";
}

std::string underscored(std::string_view name) {
  std::string out(name);
  for (char& ch : out) {
    if (ch == ' ') ch = '_';
  }
  return out;
}

// The WKT1 name of a parameter of a method WKT1 names, as GDAL names it (and reads it back): the centre of
// the Albers, the Lambert azimuthal equal-area and the Hotine is their latitude_of_center and
// longitude_of_center, the latitude of true scale of the Mercator (2SP) and the equirectangular their
// standard_parallel_1; every other parameter has one name in every method.
std::optional<std::string_view> wkt1_parameter_in_method(std::string_view method_name, std::string_view key) {
  const bool centred = method_name == "Albers Equal Area" || method_name == "Lambert Azimuthal Equal Area" ||
                       method_name == "Hotine Oblique Mercator (variant A)";
  if (centred && key == "lat_0") return "latitude_of_center";
  if (centred && (key == "lon_0" || key == "lonc")) return "longitude_of_center";
  const bool true_scale = method_name == "Mercator (variant B)" || method_name == "Equidistant Cylindrical";
  if (true_scale && key == "lat_ts") return "standard_parallel_1";
  return proj_to_wkt1_parameter(key == "k" ? "k_0" : key);
}

// Each parameter as the next child of the PROJCS.
void parameters1(std::string& out, const Conversion& conv, const ParameterUnits& units, std::size_t d) {
  const auto parameter = [&](std::string_view name, double value) {
    next_child(out);
    append_plain_parameter(out, name, value, d);
  };
  if (conv.method == "utm") {
    const bool south = utm_is_south(conv.proj_params);
    parameter("latitude_of_origin", 0);
    parameter("central_meridian", units.angle(utm_central_meridian(conv.proj_params)));
    parameter("scale_factor", 0.9996);
    parameter("false_easting", units.length(500000));
    parameter("false_northing", units.length(south ? 10000000 : 0));
    return;
  }
  // A conversion that holds only its PROJ view states what its projection computes with.
  std::optional<std::vector<ConversionParameter>> stated = conv.parameters;
  if (stated->empty()) stated = parameters_in_use_of(conv, conv.name);
  if (stated.has_value()) {
    // An EPSG method WKT1 has no name for keeps the EPSG names of its parameters, blanks as
    // underscores, which the reader maps back through the same method; every other method takes the
    // WKT1 names of its parameters (by the key the name stands for in the method), and the EPSG names of
    // those WKT1 has no name for (the points of a two-point method, a height).
    const bool wkt1_method = epsg_to_wkt1_method(conv.name).has_value() || epsg_method_by_name(conv.name) == nullptr;
    for (const ConversionParameter& p : *stated) {
      // The key of the parameter by the name as its text spelt it, as the reader takes it.
      const std::optional<std::string_view> key = parameter_key_in_method(conv.name, p.name);
      if (!key.has_value()) continue;
      std::string name = underscored(p.name);
      if (wkt1_method) {
        if (auto wkt1 = wkt1_parameter_in_method(conv.name, *key)) name = std::string(*wkt1);
      }
      parameter(name, units.convert(p.value, unit_kind_of(*key)));
    }
    return;
  }
  for (const ProjParam& p : conv.proj_params) {
    if (p.key == "zone" || p.key == "south" || !exact_proj_to_epsg_parameter(p.key).has_value()) continue;
    auto name = wkt1_parameter_in_method(conv.name, p.key);
    const std::optional<double> number = proj_param_number(p);
    if (!name.has_value() || !number.has_value()) continue;
    const std::string_view kind = unit_kind_of(p.key);
    std::string value = *p.value;
    if (units.changes(kind) || !is_wkt_number(value)) value = wkt_number_text(units.convert(*number, kind));
    next_child(out);
    open_wkt_node(out, d, "PARAMETER", *name);
    out += ',';
    out += value;
    out += ']';
  }
}

// The axes are stated when they are not latitude, longitude counted north and east: longitude first, an
// axis counted south or west, or an ellipsoidal height after them (in metres: WKT1 has one unit for a
// GEOGCS, its angles').
// AXIS["name",DIRECTION] as the next child of a CRS.
void axis1(std::string& out, std::size_t d, std::string_view name, AxisDirection direction) {
  next_child(out);
  open_wkt_node(out, d, "AXIS", name);
  out += ',';
  out += common::to_ascii_upper(axis_direction_text(direction));
  out += ']';
}

// The identifier of a CRS as its next child, where it has one, and the CRS's closing bracket.
void authority_and_close(std::string& out, const std::optional<Identifier>& id, std::size_t d) {
  if (id.has_value()) {
    next_child(out);
    append_authority(out, *id, d);
  }
  out += ']';
}

engine::OpStatus geogcs1(std::string& out, const GeodeticCrs& g, std::size_t d) {
  const UnitOfMeasure angular = angular_unit_of(g.coordinate_system);
  const auto& axes = g.coordinate_system.axes;
  const bool height = axes.size() == 3;
  if (height && !(axes[2].unit.kind == UnitKind::Linear && is_metre(axes[2].unit))) {
    return common::Err{engine::OpError(engine::OpErrorKind::Other,
                                       "WKT1 cannot state the unit of the ellipsoidal heights of " +
                                           common::quoted(g.name) + " (" + axes[2].unit.name +
                                           "): read back, they would be metres; WKT2 states it")};
  }
  open_wkt_node(out, d, "GEOGCS", g.name);
  next_child(out);
  append_wkt1_datum(out, g.datum, d + 1);
  next_child(out);
  primem1(out, g.datum.prime_meridian, angular, d + 1);
  next_child(out);
  unit1(out, angular, d + 1);
  const bool north_east = axes.size() == 2 && axes[0].direction == AxisDirection::North &&
                          axes[1].direction == AxisDirection::East;
  if (axes.size() >= 2 && !north_east) {
    // Each axis as it points: a latitude counted south, a longitude counted west, a height counted down.
    for (std::size_t i = 0; i < axes.size(); ++i) {
      const std::string_view name = i == 2 ? "Ellipsoidal height" : is_east_west(axes[i].direction) ? "Longitude"
                                                                                                     : "Latitude";
      axis1(out, d + 1, name, axes[i].direction);
    }
  }
  authority_and_close(out, g.identifier, d + 1);
  return common::Unit{};
}

// The directions a WKT1 AXIS names; OTHER for one it does not (WKT1's own word for it).
bool wkt1_direction(AxisDirection d) {
  switch (d) {
    case AxisDirection::North:
    case AxisDirection::South:
    case AxisDirection::East:
    case AxisDirection::West:
    case AxisDirection::Up:
    case AxisDirection::Down:
    case AxisDirection::Unspecified: return true;
    default: return false;
  }
}

[[gnu::cold]] common::Err<engine::OpError> local_cs_refused(const EngineeringCrs& e, const std::string& what) {
  return common::Err{engine::OpError(engine::OpErrorKind::Other, "WKT1 cannot state " + what +
                                                                     " of the engineering CRS " +
                                                                     common::quoted(e.name) + ": WKT2 states it")};
}

// WKT1's LOCAL_CS: a Cartesian coordinate system whose axes share one length unit, each in one of the
// directions WKT1 names. What it cannot state is refused, naming it: read back, the values would mean
// another thing.
engine::OpStatus local_cs1(std::string& out, const EngineeringCrs& e, std::size_t d) {
  const std::vector<Axis>& axes = e.coordinate_system.axes;
  if (!common::equals_ignore_ascii_case(e.cs_type, "Cartesian")) {
    return local_cs_refused(e, "the " + e.cs_type + " coordinate system");
  }
  const UnitOfMeasure unit = axes.empty() ? unit_metre() : axes.front().unit;
  for (const Axis& a : axes) {
    if (a.unit.kind != UnitKind::Linear) {
      return local_cs_refused(e, "an axis in " + common::quoted(a.unit.name) + ", which is no length unit,");
    }
    if (!(std::fabs(a.unit.factor / unit.factor - 1) <= 1e-10)) {
      return local_cs_refused(e, "axes in two units (" + common::quoted(unit.name) + " and " +
                                     common::quoted(a.unit.name) + ")");
    }
    if (!wkt1_direction(a.direction)) {
      return local_cs_refused(e, "an axis counted " + std::string(axis_direction_text(a.direction)));
    }
  }
  open_wkt_node(out, d, "LOCAL_CS", e.name);
  next_child(out);
  open_wkt_node(out, d + 1, "LOCAL_DATUM", e.datum_name);
  out += ",32767]";
  next_child(out);
  unit1(out, unit, d + 1);
  for (const Axis& a : axes) {
    next_child(out);
    open_wkt_node(out, d + 1, "AXIS", a.name.empty() ? a.abbreviation : a.name);
    out += ',';
    out += a.direction == AxisDirection::Unspecified ? std::string("OTHER")
                                                     : common::to_ascii_upper(axis_direction_text(a.direction));
    out += ']';
  }
  authority_and_close(out, e.identifier, d + 1);
  return common::Unit{};
}

}  // namespace

void append_authority(std::string& out, const Identifier& identifier, std::size_t d) {
  open_wkt_node(out, d, "AUTHORITY", identifier.authority);
  out += ',';
  append_wkt_quoted(out, identifier.code);
  out += ']';
}

void append_wkt1_datum(std::string& out, const GeodeticDatum& datum, std::size_t d) {
  open_wkt_node(out, d, "DATUM",
                datum_is_wgs84(datum) ? std::string_view("WGS_1984")
                : datum.name.empty() ? std::string_view("unknown")
                                     : std::string_view(datum.name));
  next_child(out);
  open_ellipsoid_node(out, datum, d + 1, "SPHEROID");
  out += ']';
  // A null shift the datum states is written too: read back without it, the CRS would take the dataset's
  // operations for its datum instead.
  if (states_shift_to_wgs84(datum) && datum.towgs84.has_value()) {
    const Towgs84& t = *datum.towgs84;
    next_child(out);
    out.append((d + 1) * 4, ' ');
    out += "TOWGS84[";
    bool first = true;
    for (double v : {t.tx, t.ty, t.tz, t.rx, t.ry, t.rz, t.ds}) {
      if (!first) out += ',';
      first = false;
      append_wkt_number(out, v);
    }
    out += ']';
  }
  // The datum's own identifier (its ensemble's, which WKT1 writes as a datum), as GDAL writes it.
  authority_and_close(out, datum.ensemble.has_value() ? datum.ensemble->identifier : datum.identifier, d + 1);
}

engine::OpStatus append_wkt1_projcs(std::string& out, const ProjectedCrs& p, std::size_t d) {
  // WKT1 has no derived projected CRS to turn the values round with, as WKT2 has: read back, a northing
  // stated first would still come second.
  if (map_axes_read_reversed(p.conversion, p.coordinate_system)) {
    return common::Err{engine::OpError(
        engine::OpErrorKind::Other,
        "WKT1 cannot state the axis order of the projected CRS " + common::quoted(p.name) + " (" +
            std::string(axis_direction_text(p.coordinate_system.axes[0].direction)) + " first): read back, its " +
            std::string(axis_direction_text(p.coordinate_system.axes[1].direction)) +
            " value would come first; WKT2 states it")};
  }
  open_wkt_node(out, d, "PROJCS", p.name);
  next_child(out);
  MERIDRA_CHECK(geogcs1(out, p.base, d + 1));
  next_child(out);
  if (p.conversion.method == "utm") {
    open_wkt_node(out, d + 1, "PROJECTION", "Transverse_Mercator");
  } else if (auto wkt1 = epsg_to_wkt1_method(p.conversion.name)) {
    open_wkt_node(out, d + 1, "PROJECTION", *wkt1);
  } else {
    open_wkt_node(out, d + 1, "PROJECTION", underscored(p.conversion.name));
  }
  out += ']';
  const ParameterUnits units{projected_linear_unit(p), angular_unit_of(p.base.coordinate_system)};
  parameters1(out, p.conversion, units, d + 1);
  next_child(out);
  unit1(out, units.linear, d + 1);
  // Axes other than easting then northing are stated: a grid counted west and south, or an ellipsoidal
  // height after them (in the unit of the PROJCS, the one WKT1 has for it).
  const auto& axes = p.coordinate_system.axes;
  if (axes.size() == 3 && std::fabs(axes[2].unit.factor / units.linear.factor - 1) > 1e-12) {
    return common::Err{engine::OpError(engine::OpErrorKind::Other,
                                       "WKT1 cannot state the unit of the ellipsoidal heights of " +
                                           common::quoted(p.name) + " (" + axes[2].unit.name + ") beside its " +
                                           units.linear.name + ": WKT2 states it")};
  }
  if ((axes.size() == 2 || axes.size() == 3) &&
      !(axes.size() == 2 && axes[0].direction == AxisDirection::East && axes[1].direction == AxisDirection::North)) {
    for (const Axis& a : axes) axis1(out, d + 1, a.name, a.direction);
  }
  authority_and_close(out, p.identifier, d + 1);
  return common::Unit{};
}

OpResult<std::string> write_wkt1(const Crs& crs, std::size_t d) {
  // Room for the text of a projected CRS, so that it is written without growing.
  std::string out;
  out.reserve(2048);
  MERIDRA_CHECK(append_wkt1(out, crs, d));
  return out;
}

engine::OpStatus append_wkt1(std::string& out, const Crs& crs, std::size_t d) {
  switch (crs.kind()) {
    case CrsKind::Bound: {
      // Its source, carrying the shift as the datum's TOWGS84; a shift to another target than WGS 84 has
      // no WKT1 form, and leaving it out would move the coordinates.
      MERIDRA_TRY(Crs source, fold_bound_crs(crs));
      return append_wkt1(out, source, d);
    }
    case CrsKind::Geographic:
      return geogcs1(out, *crs.as_geodetic(), d);
    case CrsKind::Geocentric: {
      const GeodeticCrs& g = *crs.as_geodetic();
      open_wkt_node(out, d, "GEOCCS", g.name);
      next_child(out);
      append_wkt1_datum(out, g.datum, d + 1);
      next_child(out);
      primem1(out, g.datum.prime_meridian, unit_degree(), d + 1);
      next_child(out);
      unit1(out, g.coordinate_system.axes.empty() ? unit_metre() : g.coordinate_system.axes.front().unit, d + 1);
      authority_and_close(out, g.identifier, d + 1);
      return common::Unit{};
    }
    case CrsKind::Projected:
      return append_wkt1_projcs(out, *crs.as_projected(), d);
    case CrsKind::Vertical: {
      const VerticalCrs& v = *crs.as_vertical();
      const Axis* stored = v.coordinate_system.axes.empty() ? nullptr : &v.coordinate_system.axes.front();
      const bool depth_axis = stored != nullptr && stored->direction == AxisDirection::Down;
      const UnitOfMeasure unit =
          stored != nullptr && stored->unit.kind == UnitKind::Linear ? stored->unit : unit_metre();
      open_wkt_node(out, d, "VERT_CS", v.name);
      next_child(out);
      open_wkt_node(out, d + 1, "VERT_DATUM", v.datum.name);
      out += ",2005";
      // The datum's own identifier (an ensemble's where the datum is one) inside it, as a geodetic datum's.
      authority_and_close(out,
                          v.datum.ensemble.has_value() && v.datum.ensemble->identifier.has_value()
                              ? v.datum.ensemble->identifier
                              : v.datum.identifier,
                          d + 2);
      next_child(out);
      unit1(out, unit, d + 1);
      next_child(out);
      append_wkt_leaf(out, d + 1, "AXIS", depth_axis ? "\"Depth\",DOWN" : "\"Gravity-related height\",UP");
      authority_and_close(out, v.identifier, d + 1);
      return common::Unit{};
    }
    case CrsKind::Compound: {
      const CompoundCrs& k = *crs.as_compound();
      open_wkt_node(out, d, "COMPD_CS", k.name);
      for (const Crs& component : k.components) {
        next_child(out);
        MERIDRA_CHECK(append_wkt1(out, component, d + 1));
      }
      authority_and_close(out, k.identifier, d + 1);
      return common::Unit{};
    }
    case CrsKind::Engineering:
      return local_cs1(out, *crs.as_engineering(), d);
    case CrsKind::DerivedProjected:
    case CrsKind::Temporal:
      break;
  }
  return append_wkt2(out, crs, d, true, false);
}

namespace {

// WKT1 has elements for geographic, geocentric, projected, vertical, engineering (LOCAL_CS) and compound
// CRSs (a bound CRS is its source with TOWGS84): a text asked for as WKT1 that held a WKT2 element for any
// other part would be read as something else, or not at all, by a program that reads WKT1.
engine::OpStatus wkt1_holds(const Crs& crs) {
  std::string what;
  switch (crs.kind()) {
    case CrsKind::Bound:
      return wkt1_holds(*crs.as_bound()->source);
    case CrsKind::Compound:
      for (const Crs& component : crs.as_compound()->components) MERIDRA_CHECK(wkt1_holds(component));
      return common::Unit{};
    case CrsKind::DerivedProjected: what = "a derived projected CRS"; break;
    case CrsKind::Temporal: what = "a temporal CRS"; break;
    default: return common::Unit{};
  }
  return common::Err{engine::OpError(engine::OpErrorKind::Other, "WKT1 has no element for " + what + " (" +
                                                                     common::quoted(crs.name()) +
                                                                     "): WKT2 states it")};
}

}  // namespace

OpResult<std::string> write_wkt(const Crs& crs, std::uint8_t version, WktReadBackProof* proof) {
  if (version >= 2) MERIDRA_CHECK(wkt1_holds(crs));
  // WKT has no element for a datum shifted by grid files that this system reads back: written without it,
  // the text would transform as if there were no shift.
  const GeodeticCrs* base = crs.leading().geodetic_base();
  if (base != nullptr && base->datum.nadgrids.has_value()) {
    return common::Err{engine::OpError::invalid_crs("the CRS " + common::quoted(crs.name()) +
                                            " shifts its datum by the grid files " +
                                            common::quoted(*base->datum.nadgrids) +
                                            " (+nadgrids), which WKT cannot hold here: use its PROJ string")};
  }
  MERIDRA_TRY(std::string text, version == 0   ? write_wkt2(crs, 0, true, false)
                                : version == 1 ? write_wkt2(crs, 0, false, false)
                                               : write_wkt1(crs, 0));
  if (proof != nullptr && proof->holds(version)) return text;
  MERIDRA_CHECK(check_projections_read_back_once(crs, text));
  if (proof != nullptr) proof->add(version);
  return text;
}

}  // namespace meridra::crs
