#include "crs/proj_string_writer.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "crs/bound_crs.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/stated_shift.hpp"
#include "crs/units.hpp"
#include "engine/core/builtin_tables.hpp"

namespace meridra::crs {

namespace {

using common::format_shortest;

// Keys that say the output unit is already given.
constexpr std::string_view kUnitKeys[] = {"units", "vunits", "to_meter", "vto_meter"};

template <std::size_t N>
bool one_of(std::string_view key, const std::string_view (&keys)[N]) {
  for (std::string_view k : keys) {
    if (k == key) return true;
  }
  return false;
}

std::string towgs84_text(const Towgs84& t) {
  std::string out = "+towgs84=" + format_shortest(t.tx) + "," + format_shortest(t.ty) + "," + format_shortest(t.tz);
  if (t.kind == Towgs84::Kind::SevenParameter) {
    for (double v : {t.rx, t.ry, t.rz, t.ds}) out += "," + format_shortest(v);
  }
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

}  // namespace

namespace {

std::string ellipsoid_part(const GeodeticDatum& datum) {
  if (datum.ellipsoid_keyword.has_value()) return "+ellps=" + *datum.ellipsoid_keyword;
  const engine::Ellipsoid& e = datum.ellipsoid;
  const std::string a = "+a=" + format_shortest(e.a);
  if (e.es == 0) return a + " +b=" + format_shortest(e.a);
  // The shape value the figure was defined by, as stated: an inverse flattening derived from the
  // eccentricity drifts in its last digits ("+rf=300" would come back as 300.00000000000307).
  if (e.literal_rf.has_value()) return a + " +rf=" + format_shortest(*e.literal_rf);
  if (e.literal_b.has_value()) return a + " +b=" + format_shortest(*e.literal_b);
  if (e.literal_f.has_value()) return a + " +f=" + format_shortest(*e.literal_f);
  if (std::isfinite(e.rf)) return a + " +rf=" + format_shortest(e.rf);
  // A flattening so small that its inverse overflows: "+rf=inf" would not read back, the eccentricity does.
  return a + " +es=" + format_shortest(e.es);
}

std::string semi_major_sphere_part(const GeodeticDatum& datum) {
  const std::string a = format_shortest(datum.ellipsoid.a);
  return "+a=" + a + " +b=" + a;
}

}  // namespace

std::string projstr_datum_part(const GeodeticDatum& datum) {
  if (!datum.datum_keyword.has_value()) return ellipsoid_part(datum);
  std::string part = "+datum=" + *datum.datum_keyword;
  // A keyword outside the built-in table names no figure: without the ellipsoid the text would not read.
  if (engine::datum_by_name(*datum.datum_keyword) == nullptr) part += " " + ellipsoid_part(datum);
  return part;
}

namespace {

std::string towgs84_part(const GeodeticDatum& datum) {
  if (!datum.towgs84.has_value()) return {};
  const Towgs84& shift = *datum.towgs84;
  if (datum.datum_keyword.has_value()) {
    // "+datum=" already implies its built-in shift; any other shift (zeros included, and any shift on a
    // grid-based or unknown datum) must be written or it is lost on reading back.
    auto builtin = builtin_datum_towgs84(*datum.datum_keyword);
    if (builtin.ok() && builtin->has_value() && (*builtin)->same_values(shift)) return {};
    return towgs84_text(shift);
  }
  // A null shift on WGS 84's figure moves nothing; on another figure it is a change of figure (towgs84_moves).
  // Either way a datum other than WGS 84 states it, and it is kept: read back without it, the CRS would take
  // the dataset's operations for its datum instead.
  if (!states_shift_to_wgs84(datum)) return {};
  return towgs84_text(shift);
}

}  // namespace

std::string projstr_towgs84_part(const GeodeticDatum& datum) {
  return join({towgs84_part(datum), datum.nadgrids.has_value() ? "+nadgrids=" + *datum.nadgrids : ""});
}

std::string projstr_pm_part(const GeodeticDatum& datum) {
  const PrimeMeridian& pm = datum.prime_meridian;
  if (std::fabs(pm.longitude) < 1e-15) return {};
  if (pm.name != "Greenwich" && pm.name != "greenwich" && engine::prime_meridian_by_name(pm.name) != nullptr) {
    return "+pm=" + pm.name;
  }
  return "+pm=" + format_shortest(pm.longitude * kRadToDeg);
}

namespace {

// A unit of heights: its name in the unit table ("+vunits=us-ft"), or its size in metres when no unit of
// the table has it.
std::optional<std::string> height_units_part(double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return std::nullopt;
  for (const engine::LinearUnitDef& unit : engine::linear_unit_table()) {
    if (std::fabs(unit.factor - factor) <= 1e-10 * factor) return "+vunits=" + std::string(unit.name);
  }
  return "+vto_meter=" + format_shortest(factor);
}

// A geographic or projected CRS with an ellipsoidal height as its third axis says the unit of its heights
// ("+vunits=m" too), which makes the text read back with that axis.
std::string height_part(const CoordinateSystem& cs) {
  const std::vector<Axis>& axes = cs.axes;
  if (axes.size() != 3 || axes[2].unit.kind != UnitKind::Linear) return {};
  return height_units_part(axes[2].unit.factor).value_or("");
}

// A PROJ string describes a geographic, geocentric or projected CRS; a height, a time or an engineering
// CRS has no text of its own.
engine::OpError no_proj_string_for(const Crs& crs) {
  std::string what;
  switch (crs.kind()) {
    case CrsKind::Vertical: what = "a vertical CRS"; break;
    case CrsKind::Temporal: what = "a temporal CRS"; break;
    case CrsKind::Engineering: what = "an engineering CRS"; break;
    case CrsKind::DerivedProjected: what = "a derived projected CRS"; break;
    default: what = "this CRS"; break;
  }
  std::string message = what + " (" + common::quoted(crs.name()) + ") has no PROJ string";
  if (crs.kind() == CrsKind::Vertical) {
    message += ": a PROJ string's heights are ellipsoidal; write its WKT or its EPSG code";
  }
  return engine::OpError(engine::OpErrorKind::Other, std::move(message));
}

// The heights of a PROJ string are ellipsoidal ("+vunits" gives their unit, "+geoidgrids" is no part of a
// CRS string this system reads): a compound CRS's gravity-related heights, written as its horizontal part
// with their unit, read back as ellipsoidal heights, every value the geoid's height off (tens of metres).
engine::OpError no_compound_proj_string(const Crs& crs) {
  return engine::OpError(engine::OpErrorKind::Other,
                         "the compound CRS " + common::quoted(crs.name()) +
                             " has no PROJ string: a PROJ string's heights are ellipsoidal, and its gravity-related "
                             "heights would read back as such, off by the geoid's height (tens of metres); write its "
                             "WKT or its EPSG code, which state them");
}

// A geographic CRS string counts latitude north, longitude east and heights up, in degrees, and a
// geocentric one X, Y, Z in metres: a CRS that counts otherwise (a latitude counted south, angles in grads,
// X, Y, Z in kilometres) has no text that reads back as it, and one written without it would change the
// sign or size of every value (NTF (Paris)'s 52 grads north would read as 52 degrees, 578 km north). The
// error says which and what states it; none for a CRS the text states whole. A projected CRS's values are
// its map's, and its parameters are written in degrees whatever unit its base counts in: it has a text.
std::optional<engine::OpError> unstated_axes(const Crs& crs, bool any_angle_unit) {
  const GeodeticCrs* g = crs.as_geodetic();
  if (g == nullptr) return std::nullopt;
  for (const Axis& axis : g->coordinate_system.axes) {
    std::string what;
    std::string stated_by = "its WKT states it";
    if (axis.direction == AxisDirection::South || axis.direction == AxisDirection::West ||
        axis.direction == AxisDirection::Down) {
      what = "an axis counted " + std::string(axis_direction_text(axis.direction));
    } else if (crs.kind() == CrsKind::Geocentric && !is_metre(axis.unit)) {
      what = "X, Y and Z in " + common::quoted(axis.unit.name);
    } else if (!any_angle_unit && axis.unit.kind == UnitKind::Angular && !is_degree(axis.unit)) {
      what = "its angles in " + common::quoted(axis.unit.name);
      stated_by = "its WKT states it, as does the EPSG code of a CRS of the dataset";
    } else {
      continue;
    }
    return engine::OpError(engine::OpErrorKind::Other,
                           "the CRS " + common::quoted(crs.name()) + " has " + what +
                               ", which a PROJ string does not state: read back, every value would be another; " +
                               stated_by);
  }
  return std::nullopt;
}

// The text of the CRS; with `any_angle_unit`, that of a geographic CRS in grads or radians too, as if in degrees.
engine::OpResult<std::string> write_proj_string(const Crs& crs, bool any_angle_unit) {
  if (std::optional<engine::OpError> unstated = unstated_axes(crs, any_angle_unit)) {
    return common::Err{std::move(*unstated)};
  }
  std::vector<std::string> parts;
  switch (crs.kind()) {
    case CrsKind::Bound: {
      // Its source with the shift as "+towgs84=". A shift to any other target has no PROJ-string form, and
      // dropping it would silently move the coordinates.
      MERIDRA_TRY(Crs source, fold_bound_crs(crs));
      return write_proj_string(source, any_angle_unit);
    }
    case CrsKind::Geographic: {
      const GeodeticDatum& d = crs.as_geodetic()->datum;
      // Longitude first says so: a CRS string's latitude comes first otherwise.
      const std::vector<Axis>& axes = crs.as_geodetic()->coordinate_system.axes;
      const bool longitude_first = !axes.empty() && axes[0].direction == AxisDirection::East;
      parts = {"+proj=longlat", projstr_datum_part(d), projstr_towgs84_part(d), projstr_pm_part(d),
               height_part(crs.as_geodetic()->coordinate_system), longitude_first ? "+axis=enu" : "", "+no_defs",
               "+type=crs"};
      break;
    }
    case CrsKind::Geocentric: {
      // The meridian X points to, which turns every X and Y.
      const GeodeticDatum& d = crs.as_geodetic()->datum;
      parts = {"+proj=geocent", projstr_datum_part(d), projstr_towgs84_part(d), projstr_pm_part(d), "+units=m",
               "+no_defs", "+type=crs"};
      break;
    }
    case CrsKind::Projected: {
      const ProjectedCrs& p = *crs.as_projected();
      parts.push_back("+proj=" + p.conversion.method);
      bool unit_given = false;
      for (const ProjParam& param : p.conversion.proj_params) {
        if (is_crs_part_key(param.key)) continue;  // the datum part writes them itself
        unit_given = unit_given || one_of(param.key, kUnitKeys);
        parts.push_back(proj_param_text(param));
      }
      const GeodeticDatum& d = p.base.datum;
      // The Pseudo-Mercator's customary text names the sphere its map is computed on, not its datum.
      parts.push_back(projects_on_semi_major_sphere(p.conversion) ? semi_major_sphere_part(d) : projstr_datum_part(d));
      parts.push_back(projstr_towgs84_part(d));
      parts.push_back(projstr_pm_part(d));
      if (!unit_given) parts.push_back("+units=m");
      parts.push_back(height_part(p.coordinate_system));
      parts.push_back("+no_defs");
      parts.push_back("+type=crs");
      break;
    }
    case CrsKind::Compound:
      return common::Err{no_compound_proj_string(crs)};
    default:
      return common::Err{no_proj_string_for(crs)};
  }
  return join(parts);
}

}  // namespace

engine::OpResult<std::string> to_proj_string(const Crs& crs) { return write_proj_string(crs, false); }

engine::OpResult<std::string> proj_string_of_the_maths(const Crs& crs) { return write_proj_string(crs, true); }

}  // namespace meridra::crs
