#include "crs/identification_match.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/numbers.hpp"
#include "crs/compared_form.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/coordinate_system.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/projected_equivalence.hpp"
#include "crs/projected_unit.hpp"
#include "engine/core/param_value.hpp"

namespace meridra::crs {
namespace {

// The figure of the datums `x` and `y` with the semi-major axes and eccentricities squared given (those of
// their own ellipsoids, or of the spheres their maps are computed on).
bool same_figure(double xa, double xes, const GeodeticDatum& x, double ya, double yes, const GeodeticDatum& y) {
  if (!(std::fabs(xa - ya) < 0.001)) return false;
  if (!(std::fabs(xes - yes) < 1e-11)) return false;
  if (!same_meridian(x.prime_meridian.longitude, y.prime_meridian.longitude)) return false;
  // A shift to WGS 84 says how to leave the datum, not where it is: it counts only against another one.
  return !x.towgs84.has_value() || !y.towgs84.has_value() || x.towgs84->close_to(*y.towgs84);
}

bool same_figure(const GeodeticDatum& x, const GeodeticDatum& y) {
  return same_figure(x.ellipsoid.a, x.ellipsoid.es, x, y.ellipsoid.a, y.ellipsoid.es, y);
}

// The map axes: an ellipsoidal height after them (a CRS string's "+vunits") leaves the map as it is.
bool same_axes(const CoordinateSystem& x, const CoordinateSystem& y) {
  if (x.axes.size() < 2 || y.axes.size() < 2) return x.axes.size() == y.axes.size();
  for (std::size_t i = 0; i < 2; ++i) {
    if (x.axes[i].direction != y.axes[i].direction) return false;
  }
  return true;
}

bool same_unit(const UnitOfMeasure& a, const UnitOfMeasure& b) {
  return a.kind == b.kind && std::fabs(a.factor / b.factor - 1) < 1e-12;
}

bool same_axes_and_units(const CoordinateSystem& x, const CoordinateSystem& y) {
  if (x.axes.size() != y.axes.size()) return false;
  for (std::size_t i = 0; i < x.axes.size(); ++i) {
    if (x.axes[i].direction != y.axes[i].direction || !same_unit(x.axes[i].unit, y.axes[i].unit)) return false;
  }
  return true;
}

// A stamp is trusted for the order of the axes (a text of EPSG:4326 may list longitude first), not for the
// meaning of a value: the axes the two have both are in the same units (grads are not degrees, kilometres not
// metres), and an axis of `known` counted south, west or down is one of `coded` too.
bool same_units_and_senses(const CoordinateSystem& known, const CoordinateSystem& coded) {
  for (std::size_t i = 0; i < known.axes.size() && i < coded.axes.size(); ++i) {
    if (!same_unit(known.axes[i].unit, coded.axes[i].unit)) return false;
  }
  for (const Axis& a : known.axes) {
    if (a.direction != AxisDirection::South && a.direction != AxisDirection::West &&
        a.direction != AxisDirection::Down) {
      continue;
    }
    const auto same_sense = [&](const Axis& b) { return b.direction == a.direction; };
    if (std::none_of(coded.axes.begin(), coded.axes.end(), same_sense)) return false;
  }
  return true;
}

// What of a projected CRS identification compares (its map figure and its datum's shift, its conversion,
// its axes), in the form compared: a UTM zone as its transverse Mercator, a map on the sphere of its
// semi-major axis on that sphere. The names, identifiers and ensemble of its datum and base are left out:
// they are not compared, and copied they would cost more than the comparison (an ensemble lists its every
// realization).
ProjectedCrs compared_form(const ProjectedCrs& crs) {
  ProjectedCrs out;
  out.base.datum.ellipsoid = crs.base.datum.ellipsoid;
  out.base.datum.prime_meridian = crs.base.datum.prime_meridian;
  out.base.datum.towgs84 = crs.base.datum.towgs84;
  out.conversion = crs.conversion;
  out.coordinate_system = crs.coordinate_system;
  make_transverse_mercator(out);
  put_on_map_figure(out);
  return out;
}

bool same_ellipsoid_and_meridian(const GeodeticDatum& x, const GeodeticDatum& y) {
  return figures_agree(figure_key(x), figure_key(y));
}

// Whether the two maps are one: the same method (a UTM zone as its transverse Mercator), figure and prime
// meridian, figure the map is computed on, parameters and unit. `x_owner` and `y_owner` are the CRSs whose
// maps `x` and `y` are (the projected CRSs, or derived projected CRSs' bases): each map is read from the form
// its CRS keeps (Crs::compared_form), which the dataset's CRS of a code keeps for the process and a text's
// CRS for its life, so that a stamp checked at every build of a transformer copies neither CRS and reads no
// parameter again.
bool computes_as_projected(const ProjectedCrs& x, const Crs& x_owner, const ProjectedCrs& y, const Crs& y_owner) {
  // A CRS made from its code, or from the code's text read back, states the code's map as the code does (the
  // one method, parameters and PROJ entries, the unit in its axes where the code's view repeats it): it
  // needs no form made, at every build of a transformer from a code.
  if (x.conversion.method == y.conversion.method && x.conversion.parameters == y.conversion.parameters &&
      x.coordinate_system == y.coordinate_system &&
      same_but_unit_entries(x.conversion.proj_params, y.conversion.proj_params) &&
      projected_linear_factor(x) == projected_linear_factor(y) &&
      same_ellipsoid_and_meridian(x.base.datum, y.base.datum)) {
    return true;
  }
  const ComparedMap* mx = x_owner.compared_form().map();
  const ComparedMap* my = y_owner.compared_form().map();
  if (mx == nullptr || my == nullptr || mx->method != my->method) return false;
  const auto map_figure_key = [](const ProjectedCrs& p) {
    const engine::Ellipsoid figure = map_figure(p);
    return FigureKey{figure.a, figure.es, p.base.datum.prime_meridian.longitude * kRadToDeg};
  };
  if (!same_ellipsoid_and_meridian(x.base.datum, y.base.datum) ||
      !figures_agree(map_figure_key(x), map_figure_key(y))) {
    return false;
  }
  constexpr ParameterTolerance kExact = ParameterTolerance::Exact;
  if (const std::optional<bool> agree = readings_agree(mx->readings, my->readings, kExact)) return *agree;
  // The parameters the projections read, compared on the maps written out.
  return conversions_and_units_agree(as_transverse_mercator(x), mx->readings, as_transverse_mercator(y), my->readings,
                                     kExact);
}

}  // namespace

FigureKey figure_key(const GeodeticDatum& datum) {
  return FigureKey{datum.ellipsoid.a, datum.ellipsoid.es, datum.prime_meridian.longitude * kRadToDeg};
}

bool figures_agree(const FigureKey& x, const FigureKey& y) {
  return std::fabs(x.a - y.a) < 0.001 && std::fabs(x.es - y.es) < 1e-11 &&
         std::fabs(x.prime_meridian - y.prime_meridian) < 1e-6;
}

namespace {

// The key of a projected CRS from the figure and the PROJ view of its compared form.
std::optional<ProjectedKey> key_of_compared(const FigureKey& figure, const std::vector<ProjParam>& params) {
  ProjectedKey key;
  key.figure = figure;
  // x_0 and y_0 are metres whatever the CRS's unit; the longitude is lon_0, or lonc for the projections
  // turned about their centre. Each is read where the CRS holds it, as the operation's list reads it.
  auto number_or_zero = [&](const ProjParam* p, bool angle) -> std::optional<double> {
    if (p == nullptr) return 0.0;
    if (!p->value.has_value()) return std::nullopt;
    return angle ? engine::param_value_angle(*p->value) : engine::param_value_f64(*p->value);
  };
  const ProjParam* lon_0 = first_proj_param(params, "lon_0");
  const std::optional<double> x = number_or_zero(first_proj_param(params, "x_0"), false);
  const std::optional<double> y = number_or_zero(first_proj_param(params, "y_0"), false);
  const std::optional<double> lon = number_or_zero(lon_0 != nullptr ? lon_0 : first_proj_param(params, "lonc"), true);
  if (!x || !y || !lon) return std::nullopt;
  key.false_easting = *x;
  key.false_northing = *y;
  key.longitude = *lon * kRadToDeg;
  return key;
}

// Whether the two readings hold the same keys, in any order.
bool same_keys(const ParameterReadings& x, const ParameterReadings& y) {
  std::size_t count = 0;
  for (const auto& entry : x) {
    if (y.find(entry.first) == nullptr) return false;
    ++count;
  }
  return count == static_cast<std::size_t>(std::distance(y.begin(), y.end()));
}

// Whether two compared forms of one method, figure and axes whose parameters do not agree as the dataset
// rounds them are still one map: where their parameters are stated otherwise (other keys), and `==` finds
// the projections set up on the one figure computing alike (maps_agree). ESRI's WGS_1984_World_Mercator
// states a true scale at the equator ("+lat_ts=0") where EPSG:3395 states a scale of 1 there: `==` said
// 3395 and to_epsg none. Parameters stated alike that differ are another map, as the readings said.
bool same_map_stated_otherwise(const ProjectedCrs& a, const ConversionReadings& ra, const ProjectedCrs& b,
                               const ConversionReadings& rb) {
  return !same_keys(ra.parameters, rb.parameters) && maps_agree(a, b, true);
}

bool same_compared_projected(const ProjectedCrs& a, const ConversionReadings& ra, const ProjectedCrs& b,
                             const ConversionReadings& rb) {
  return a.conversion.method == b.conversion.method && same_figure(a.base.datum, b.base.datum) &&
         same_axes(a.coordinate_system, b.coordinate_system) &&
         (conversions_and_units_agree(a, ra, b, rb, ParameterTolerance::DatasetRounding) ||
          same_map_stated_otherwise(a, ra, b, rb));
}

std::optional<ProjectedKey> key_of_compared(const ProjectedCrs& compared) {
  return key_of_compared(figure_key(compared.base.datum), compared.conversion.proj_params);
}

bool same_projected(const ProjectedCrs& x, const ProjectedCrs& y) {
  const ProjectedCrs a = compared_form(x), b = compared_form(y);
  return same_compared_projected(a, conversion_readings(a), b, conversion_readings(b));
}

}  // namespace

std::optional<ProjectedKey> projected_key(const ProjectedCrs& crs) { return key_of_compared(compared_form(crs)); }

namespace {

// The compared form's PROJ view of a UTM zone the form left unwritten: written now.
const std::vector<ProjParam>& written_view(ProjectedIdentificationForm& form) {
  if (form.proj_params == nullptr) {
    form.written = *transverse_mercator_view(form.crs->conversion);
    form.proj_params = &form.written;
  }
  return *form.proj_params;
}

}  // namespace

IdentificationForm::IdentificationForm(const Crs& crs, bool readings) : crs_(&crs) {
  const ProjectedCrs* p = crs.as_projected();
  if (p == nullptr) return;
  ProjectedIdentificationForm& form = projected_.emplace();
  form.crs = p;
  form.method = p->conversion.method;
  form.proj_params = &p->conversion.proj_params;
  const bool on_sphere = projects_on_semi_major_sphere(p->conversion);
  const engine::Ellipsoid figure_of_map = map_figure(*p);
  form.figure_a = figure_of_map.a;
  form.figure_es = figure_of_map.es;
  // One that compared_form leaves as it is (no zone to write out, no sphere to put the map on) is its own
  // compared form.
  if (p->conversion.method != "utm" && !on_sphere) form.compared = p;
  const FigureKey figure{form.figure_a, form.figure_es, p->base.datum.prime_meridian.longitude * kRadToDeg};
  // What compared_form would make of the CRS, made of the parts that change only: a UTM zone's PROJ view
  // written out, the sphere the map is computed on. The view of a zone compared without its readings is
  // written only where a comparison needs it: its key is read from the numbers the view would state.
  if (!readings && form.compared == nullptr) {
    if (const std::optional<UtmViewOrigin> origin = utm_view_origin(p->conversion)) {
      form.method = "tmerc";
      form.proj_params = nullptr;
      key_ = ProjectedKey{figure, origin->false_easting, origin->false_northing,
                          origin->central_meridian * kRadToDeg};
      return;
    }
  }
  if (std::optional<std::vector<ProjParam>> view = transverse_mercator_view(p->conversion)) {
    form.written = std::move(*view);
    form.proj_params = &form.written;
    form.method = "tmerc";
  }
  key_ = key_of_compared(figure, *form.proj_params);
  if (readings) {
    if (form.compared == nullptr) form.compared = &form.made.emplace(compared_form(*p));
    form.readings = conversion_readings(*p, form.method, *form.proj_params);
    form.readings_agree = readings_agree_with_themselves(*form.readings, ParameterTolerance::DatasetRounding);
  }
}

namespace {

// Whether the parameters of the two maps agree as the dataset rounds them (conversions_and_units_agree with
// DatasetRounding), read from the forms' readings where they tell.
// requires: the two forms' methods, figures and axes agree.
bool same_parameters(ProjectedIdentificationForm& a, const ProjectedIdentificationForm& b) {
  std::optional<ConversionReadings> b_readings;
  const ConversionReadings& rb = b.readings.has_value()
                                     ? *b.readings
                                     : b_readings.emplace(conversion_readings(*b.crs, b.method, *b.proj_params));
  constexpr ParameterTolerance kRounding = ParameterTolerance::DatasetRounding;
  const bool rb_agrees = b.readings.has_value() ? b.readings_agree : readings_agree_with_themselves(rb, kRounding);
  // A text of a dataset CRS mostly states its parameters as the dataset does: the candidate's readings are
  // then its own, and it needs none made. Two UTM zones are compared without writing out their views.
  if (!a.readings.has_value()) {
    std::optional<bool> views_alike;
    if (a.proj_params == nullptr) views_alike = utm_views_alike(a.crs->conversion, b.crs->conversion);
    if (!views_alike.has_value()) views_alike = same_but_unit_entries(written_view(a), *b.proj_params);
    if (const std::optional<bool> agree = readings_agree_as_read(*views_alike, *a.crs, *b.crs, rb, rb_agrees)) {
      return *agree;
    }
    a.readings = conversion_readings(*a.crs, a.method, written_view(a));
  }
  if (const std::optional<bool> agree = readings_agree(*a.readings, rb, ParameterTolerance::DatasetRounding)) {
    return *agree;
  }
  // The parameters the projections read are compared on the compared forms whole.
  if (a.compared == nullptr) a.compared = &a.made.emplace(compared_form(*a.crs));
  std::optional<ProjectedCrs> b_made;
  const ProjectedCrs& bc = b.compared != nullptr ? *b.compared : b_made.emplace(compared_form(*b.crs));
  return conversions_and_units_agree(*a.compared, *a.readings, bc, rb, ParameterTolerance::DatasetRounding);
}

}  // namespace

bool same_for_identification(IdentificationForm& known, const IdentificationForm& candidate) {
  if (!known.projected_.has_value() || !candidate.projected_.has_value()) {
    return same_for_identification(known.crs(), candidate.crs());
  }
  ProjectedIdentificationForm& a = *known.projected_;
  const ProjectedIdentificationForm& b = *candidate.projected_;
  if (a.method != b.method ||
      !same_figure(a.figure_a, a.figure_es, a.crs->base.datum, b.figure_a, b.figure_es, b.crs->base.datum) ||
      !same_axes(a.crs->coordinate_system, b.crs->coordinate_system)) {
    return false;
  }
  if (same_parameters(a, b)) return true;
  if (!a.readings.has_value()) a.readings = conversion_readings(*a.crs, a.method, written_view(a));
  std::optional<ConversionReadings> b_readings;
  const ConversionReadings& rb = b.readings.has_value()
                                     ? *b.readings
                                     : b_readings.emplace(conversion_readings(*b.crs, b.method, *b.proj_params));
  if (a.compared == nullptr) a.compared = &a.made.emplace(compared_form(*a.crs));
  std::optional<ProjectedCrs> b_made;
  const ProjectedCrs& bc = b.compared != nullptr ? *b.compared : b_made.emplace(compared_form(*b.crs));
  return same_map_stated_otherwise(*a.compared, *a.readings, bc, rb);
}

bool same_for_identification(const Crs& known, const Crs& candidate) {
  if (known.kind() != candidate.kind()) return false;
  switch (known.kind()) {
    case CrsKind::Projected:
      return same_projected(*known.as_projected(), *candidate.as_projected());
    case CrsKind::Geocentric:
      // X, Y, Z in kilometres are not the metres of the dataset's geocentric CRSs.
      return same_axes_and_units(known.as_geodetic()->coordinate_system, candidate.as_geodetic()->coordinate_system) &&
             same_figure(known.as_geodetic()->datum, candidate.as_geodetic()->datum);
    case CrsKind::Vertical: {
      // The datum by its identifier or its name in any spelling, the axis by its direction and unit.
      const VerticalCrs& x = *known.as_vertical();
      const VerticalCrs& y = *candidate.as_vertical();
      return same_vertical_datum(x, y) && same_axes_and_units(x.coordinate_system, y.coordinate_system);
    }
    case CrsKind::Compound: {
      const std::vector<Crs>& x = known.as_compound()->components;
      const std::vector<Crs>& y = candidate.as_compound()->components;
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!same_for_identification(x[i].unbound(), y[i].unbound())) return false;
      }
      return true;
    }
    case CrsKind::Geographic: {
      // Every axis counts here, its unit too: grads are not degrees, and a height makes another CRS.
      const GeodeticCrs& x = *known.as_geodetic();
      const GeodeticCrs& y = *candidate.as_geodetic();
      return same_axes_and_units(x.coordinate_system, y.coordinate_system) && same_figure(x.datum, y.datum);
    }
    default:
      return false;
  }
}

bool computes_as(const Crs& known_bound, const Crs& coded_bound) {
  const Crs& known = known_bound.unbound();
  const Crs& coded = coded_bound.unbound();
  if (known.kind() != coded.kind()) return false;
  switch (known.kind()) {
    case CrsKind::Geographic:
    case CrsKind::Geocentric:
      return same_units_and_senses(known.as_geodetic()->coordinate_system, coded.as_geodetic()->coordinate_system) &&
             same_ellipsoid_and_meridian(known.as_geodetic()->datum, coded.as_geodetic()->datum);
    case CrsKind::Projected:
      return computes_as_projected(*known.as_projected(), known, *coded.as_projected(), coded);
    case CrsKind::DerivedProjected:
      return known.as_derived_projected()->conversion.method == coded.as_derived_projected()->conversion.method &&
             computes_as_projected(known.as_derived_projected()->base, known, coded.as_derived_projected()->base,
                                   coded);
    case CrsKind::Compound: {
      const std::vector<Crs>& x = known.as_compound()->components;
      const std::vector<Crs>& y = coded.as_compound()->components;
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!computes_as(x[i], y[i])) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

}  // namespace meridra::crs
