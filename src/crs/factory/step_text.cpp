#include "crs/factory/step_text.hpp"

#include <cmath>
#include <string_view>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/epsg_projection.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/builtin_tables.hpp"

namespace meridra::crs {
namespace {

using common::format_shortest;

using engine::kRadToDeg;

// A NaN counts as not zero.
bool nonzero(double v) noexcept { return !(v == 0.0); }

// The projection a conversion runs. The Pseudo-Mercator's customary text is the Mercator on the sphere
// of the semi-major axis, which the datum's own ellipsoid (of the geodetic steps) must not become: the
// method's projection takes the semi-major axis alone.
std::string_view projection_keyword(const Conversion& conversion) {
  return projects_on_semi_major_sphere(conversion) ? std::string_view("webmerc") : conversion.method;
}

// The figure's part of a step ("+ellps=GRS80", "+a=... +rf=..."), appended.
void append_ellipsoid_step_text(std::string& out, const GeodeticDatum& datum) {
  if (datum.ellipsoid_keyword.has_value()) {
    out += "+ellps=";
    out += *datum.ellipsoid_keyword;
    return;
  }
  if (datum.datum_keyword.has_value()) {
    if (const engine::DatumDef* row = engine::datum_by_name(*datum.datum_keyword)) {
      out += "+ellps=";
      out += row->ellipsoid;
      return;
    }
  }
  const engine::Ellipsoid& e = datum.ellipsoid;
  out += "+a=";
  common::append_shortest(out, e.a);
  out += e.es == 0.0 ? " +b=" : " +rf=";
  common::append_shortest(out, e.es == 0.0 ? e.a : e.rf);
}

// A projected CRS's step written into one text as it goes, part by part: the projection, its entries
// (those of the CRS's other parts left out), the figure, the prime meridian where it is not Greenwich.
std::string projected_step_text(const Crs& crs, bool inverse) {
  const ProjectedCrs* p = crs.as_projected();
  if (p == nullptr) return {};
  std::string out;
  out.reserve(160);
  out += "+proj=";
  out += projection_keyword(p->conversion);
  for (const ProjParam& param : p->conversion.proj_params) {
    if (is_crs_part_key(param.key)) continue;
    out += " +";
    out += param.key;
    if (param.value.has_value() && !param.value->empty()) {
      out += '=';
      out += *param.value;
    }
  }
  out += ' ';
  append_ellipsoid_step_text(out, p->base.datum);
  const std::string meridian = prime_meridian_step_text(p->base.datum);
  if (!meridian.empty()) {
    out += ' ';
    out += meridian;
  }
  if (inverse) out += " +inv";
  return out;
}

}  // namespace

std::string ellipsoid_step_text(const GeodeticDatum& datum) {
  std::string out;
  append_ellipsoid_step_text(out, datum);
  return out;
}

std::string prime_meridian_step_text(const GeodeticDatum& datum) {
  const double lon = datum.prime_meridian.longitude;
  if (std::fabs(lon) < 1e-15) return {};
  const std::string& name = datum.prime_meridian.name;
  if (!common::equals_ignore_ascii_case(name, "greenwich") && engine::prime_meridian_by_name(name) != nullptr)
    return "+pm=" + name;
  return "+pm=" + format_shortest(lon * kRadToDeg);
}

std::string conversion_params_text(const std::vector<ProjParam>& pairs) {
  std::vector<std::string> parts;
  for (const ProjParam& p : pairs) {
    if (is_crs_part_key(p.key)) continue;
    parts.push_back(proj_param_text(p));
  }
  return join_step_parts(parts);
}

std::string join_step_parts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

std::string geographic_step_text(const GeodeticCrs& geodetic, bool inverse) {
  std::string pm = prime_meridian_step_text(geodetic.datum);
  if (pm.empty()) return {};
  return join_step_parts({inverse ? "+inv" : "", "+proj=longlat", ellipsoid_step_text(geodetic.datum), pm});
}

std::string geographic_step_text_of(const Crs& crs, bool inverse) {
  if (crs.kind() != CrsKind::Geographic) return {};
  return geographic_step_text(*crs.as_geodetic(), inverse);
}

std::string projected_inverse_step_text(const Crs& crs) { return projected_step_text(crs, true); }
std::string projected_forward_step_text(const Crs& crs) { return projected_step_text(crs, false); }

namespace {

// The base whose longitude, latitude and height a geocentric conversion turns into X, Y, Z. A geocentric
// CRS has none to convert: its coordinates are already the cartesian X, Y, Z that a Helmert shift takes.
const GeodeticCrs* geodetic_side_base(const Crs& crs) {
  if (crs.unbound().kind() == CrsKind::Geocentric) return nullptr;
  return crs.geodetic_base();
}

}  // namespace

std::string cart_step_text(const Crs& crs) {
  const GeodeticCrs* g = geodetic_side_base(crs);
  if (g == nullptr) return {};
  return "+proj=cart " + ellipsoid_step_text(g->datum);
}

std::string cart_inverse_step_text(const Crs& crs) {
  const GeodeticCrs* g = geodetic_side_base(crs);
  if (g == nullptr) return {};
  return "+proj=cart " + ellipsoid_step_text(g->datum) + " +inv";
}

namespace {

// " +key=value" at the end of a step's text, the value in its shortest form.
void append_parameter(std::string& out, std::string_view key, double value) {
  out += " +";
  out += key;
  out += '=';
  common::append_shortest(out, value);
}

// The rotation matrix is EPSG's small-angle one in the position-vector convention unless `full_matrix`
// asks for the coordinate-frame full matrix. The seven-parameter methods and the Bursa-Wolf TOWGS84 are
// defined by the small-angle matrix and their parameters were estimated with it; the exact rotation is
// another transformation, off by about half the squared angle times the distance from the geocentre
// (centimetres for rotations of tens of arc-seconds).
std::string helmert_text(const Towgs84& t, bool full_matrix, bool inverse) {
  // Written straight into one text: a route's candidates write several records' steps at each build.
  std::string out = "+proj=helmert";
  append_parameter(out, "x", t.tx);
  append_parameter(out, "y", t.ty);
  append_parameter(out, "z", t.tz);
  if (t.kind == Towgs84::Kind::SevenParameter || nonzero(t.rx) || nonzero(t.ry) || nonzero(t.rz) ||
      nonzero(t.ds)) {
    // EPSG's full matrix is R = R3(rZ) R2(rY) R1(rX) of the published coordinate-frame angles, which is the
    // transpose of the position-vector exact matrix of those same angles. The position-vector exact matrix
    // of the record's (negated) angles multiplies the three turns in the opposite order: the same to first
    // order, but metres apart for rotations of hundreds of arc-seconds.
    const double sign = full_matrix ? -1.0 : 1.0;
    append_parameter(out, "rx", sign * t.rx);
    append_parameter(out, "ry", sign * t.ry);
    append_parameter(out, "rz", sign * t.rz);
    append_parameter(out, "s", t.ds);
    out += full_matrix ? " +convention=coordinate_frame +exact" : " +convention=position_vector";
  }
  if (inverse) out += " +inv";
  return out;
}

}  // namespace

std::string helmert_step_text(const Towgs84& t, bool inverse) {
  // all_zero is false for a NaN, which stays in the step to fail it.
  if (t.all_zero()) return {};
  return helmert_text(t, false, inverse);
}

std::string helmert_record_step_text(const crs::DbHelmert& r, bool inverse) {
  if (r.pivot.has_value()) {
    std::string out = "+proj=molobadekas";
    append_parameter(out, "x", r.tx);
    append_parameter(out, "y", r.ty);
    append_parameter(out, "z", r.tz);
    append_parameter(out, "rx", r.rx);
    append_parameter(out, "ry", r.ry);
    append_parameter(out, "rz", r.rz);
    append_parameter(out, "s", r.scale_difference);
    append_parameter(out, "px", r.pivot->px);
    append_parameter(out, "py", r.pivot->py);
    append_parameter(out, "pz", r.pivot->pz);
    out += " +convention=position_vector";
    if (inverse) out += " +inv";
    return out;
  }
  Towgs84 t;
  t.tx = r.tx;
  t.ty = r.ty;
  t.tz = r.tz;
  t.rx = r.rx;
  t.ry = r.ry;
  t.rz = r.rz;
  t.ds = r.scale_difference;
  t.kind = r.has_rotation_or_scale ? Towgs84::Kind::SevenParameter : Towgs84::Kind::ThreeParameter;
  return helmert_text(t, r.full_rotation_matrix, inverse);
}

std::vector<std::string> helmert_chain_texts(const HelmertChain& steps) {
  std::vector<std::string> out;
  for (const auto& [record, inverted] : steps) out.push_back(helmert_record_step_text(record, inverted));
  return out;
}

std::vector<std::string> helmert_chain_texts_reversed(const HelmertChain& steps) {
  std::vector<std::string> out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    out.push_back(helmert_record_step_text(it->first, !it->second));
  return out;
}

bool shifts_by_grids(const GeodeticDatum& source, const GeodeticDatum& target) {
  return (source.nadgrids.has_value() || target.nadgrids.has_value()) &&
         !GeodeticDatum::is_equivalent(source, target);
}

std::vector<std::string> grid_route_steps(const GeodeticDatum& source, bool from_geocentric,
                                          const GeodeticDatum& target, bool to_geocentric) {
  std::vector<std::string> out;
  bool geocentric = from_geocentric;
  std::string figure = ellipsoid_step_text(source);  // the ellipsoid the coordinates are on
  const std::string wgs84 = "+ellps=WGS84";
  const auto to_geodetic = [&] {
    if (geocentric) out.push_back("+proj=cart " + figure + " +inv");
    geocentric = false;
  };
  const auto to_cartesian = [&] {
    if (!geocentric) out.push_back("+proj=cart " + figure);
    geocentric = true;
  };
  // To WGS 84: the grids shift longitude and latitude and keep the height; a towgs84 shifts X, Y, Z.
  if (source.nadgrids.has_value()) {
    to_geodetic();
    out.push_back("+proj=hgridshift +grids=" + *source.nadgrids);
    figure = wgs84;
  } else if (towgs84_moves(source)) {
    to_cartesian();
    out.push_back(helmert_step_text(*source.towgs84, false));
    figure = wgs84;
  }
  // From WGS 84. A datum with neither takes the coordinates of WGS 84 as its own, as the ballpark does.
  if (target.nadgrids.has_value()) {
    to_geodetic();
    out.push_back("+proj=hgridshift +grids=" + *target.nadgrids + " +inv");
  } else if (towgs84_moves(target)) {
    to_cartesian();
    out.push_back(helmert_step_text(*target.towgs84, true));
  }
  figure = ellipsoid_step_text(target);
  if (to_geocentric) {
    to_cartesian();
  } else {
    to_geodetic();
  }
  return out;
}

DatumShiftSteps datum_shift_steps(const GeodeticDatum& source, const GeodeticDatum& target) {
  DatumShiftSteps out;
  if (GeodeticDatum::is_equivalent(source, target)) return out;
  const bool s = towgs84_moves(source);
  const bool t = towgs84_moves(target);
  if (!s && !t) return out;
  out.applies = true;
  if (s) out.steps.push_back(helmert_step_text(*source.towgs84, false));
  if (t) out.steps.push_back(helmert_step_text(*target.towgs84, true));
  return out;
}

}  // namespace meridra::crs
