// Crs::is_equivalent: whether two CRSs place coordinates alike, kind by kind. It reads the projected
// CRSs' conversions the way the operations do (projected_equivalence), which the CRS model itself does
// not need to know, so it lives beside the model rather than in it. Every two CRSs are compared, so it
// copies nothing it can read where it is: plainly different CRSs are told apart at once. What a projected
// CRS's map reads as is kept with the CRS (compared_form.hpp) once two CRSs get that far.
#include <cmath>
#include <optional>
#include <string>

#include "common/ascii_case.hpp"
#include "crs/compared_form.hpp"
#include "crs/crs.hpp"
#include "crs/datum_name_key.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/projected_equivalence.hpp"

namespace meridra::crs {

namespace {

// Whether a CRS's own axes are compared. A bound CRS's values are its source's: the axes of its target, the
// CRS its shift leads to, say nothing of them.
enum class Axes { Compared, Ignored };

// Whether what is compared of each CRS is read from the form it keeps (made at its first comparison) or
// made for this comparison alone.
enum class Forms { Kept, Made };

struct Rules {
  Axes axes = Axes::Compared;
  Crs::KeywordNullShifts shifts = Crs::KeywordNullShifts::Compared;
  Forms forms = Forms::Kept;
};

bool equivalent(const Crs& a, const Crs& b, Rules rules);

const std::optional<Towgs84>& compared_shift(const GeodeticDatum& d, const Rules& rules) noexcept {
  static const std::optional<Towgs84> kNone;
  return rules.shifts == Crs::KeywordNullShifts::Aside && keyword_null_shift(d) ? kNone : d.towgs84;
}

bool datums_agree(const GeodeticDatum& x, const engine::Ellipsoid& x_figure, const GeodeticDatum& y,
                  const engine::Ellipsoid& y_figure, const Rules& rules) noexcept {
  return GeodeticDatum::is_equivalent(x, x_figure, compared_shift(x, rules), y, y_figure, compared_shift(y, rules));
}

bool datums_agree(const GeodeticDatum& x, const GeodeticDatum& y, const Rules& rules) noexcept {
  return datums_agree(x, x.ellipsoid, y, y.ellipsoid, rules);
}

// The axes after the map's two (the ellipsoidal height of "+vunits"), which the conversion's parameters do
// not hold: the map's own two are compared with the conversion ("+axis=", the linear unit).
bool heights_agree(const CoordinateSystem& a, const CoordinateSystem& b) {
  if (a.axes.size() != b.axes.size()) return false;
  for (std::size_t i = 2; i < a.axes.size(); ++i) {
    if (!axis_agrees(a.axes[i], b.axes[i])) return false;
  }
  return true;
}

// The map of a projected CRS as it is compared (compared_map): kept by `owner` (the CRS it is, or the derived
// projected CRS it is the base of) where the rules read kept forms, else made in `made`.
const ComparedMap& map_of(const ProjectedCrs& crs, const Crs& owner, const Rules& rules,
                          std::optional<ComparedMap>& made) {
  if (rules.forms == Forms::Kept) {
    if (const ComparedMap* kept = owner.compared_form().map()) return *kept;
  }
  return made.emplace(compared_map(crs));
}

// A UTM zone is the Transverse Mercator it stands for: a text that names the zone's parameters reads back
// from its WKT as the zone. The base datums agree on the figures the maps are computed on, or, for maps whose
// parameters are stated otherwise, on their own figures (the map figure of a Pseudo-Mercator named by its PROJ
// keyword is not known as such).
bool projected_equivalent(const ProjectedCrs& x, const Crs& x_owner, const ProjectedCrs& y, const Crs& y_owner,
                          const Rules& rules) {
  if (x.coordinate_system.kind != y.coordinate_system.kind) return false;
  if (rules.axes == Axes::Compared && !heights_agree(x.coordinate_system, y.coordinate_system)) return false;
  const bool on_one_map_figure = datums_agree(x.base.datum, map_figure(x), y.base.datum, map_figure(y), rules);
  if (!on_one_map_figure && !datums_agree(x.base.datum, y.base.datum, rules)) return false;
  std::optional<ComparedMap> x_made, y_made;
  return maps_agree(map_of(x, x_owner, rules, x_made).view(x), map_of(y, y_owner, rules, y_made).view(y),
                    on_one_map_figure);
}

// A deriving conversion's parameters, by name in any spelling, each in SI units within 1e-10 of its size.
bool same_parameters(const std::vector<ConversionParameter>& a, const std::vector<ConversionParameter>& b) {
  if (a.size() != b.size()) return false;
  for (const ConversionParameter& p : a) {
    bool found = false;
    for (const ConversionParameter& q : b) {
      if (!common::equals_ignore_ascii_case(p.name, q.name)) continue;
      const double u = p.value * p.unit.factor, v = q.value * q.unit.factor;
      found = std::fabs(u - v) <= 1e-10 * std::fmax(1.0, std::fmax(std::fabs(u), std::fabs(v)));
      break;
    }
    if (!found) return false;
  }
  return true;
}

// A vertical datum is named by its ensemble when it has one.
const std::string& vertical_datum_name(const VerticalDatum& d) noexcept {
  return d.ensemble.has_value() ? d.ensemble->name : d.name;
}

bool shifts_equivalent(const std::optional<Towgs84>& a, const std::optional<Towgs84>& b) noexcept {
  if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
  return a->close_to(*b);
}

// Two time CRSs place a value at one instant when they count from one origin of one datum, in the same kind
// of value, the same way, in units of one size: a count of hours is not one of seconds, nor one counted
// into the past. Units are told apart by their sizes where both texts state one, else by their names.
bool temporal_equivalent(const TemporalCrs& x, const TemporalCrs& y, bool compared) {
  if (x.datum_name != y.datum_name || x.origin != y.origin) return false;
  if (!compared) return true;
  if (x.cs_kind != y.cs_kind || x.direction != y.direction) return false;
  if (x.unit_factor.has_value() && y.unit_factor.has_value()) {
    return std::fabs(*x.unit_factor - *y.unit_factor) <= 1e-12 * std::fabs(*y.unit_factor);
  }
  return common::equals_ignore_ascii_case(x.unit_name, y.unit_name);
}

bool equivalent(const Crs& a, const Crs& b, Rules rules) {
  if (a.kind() != b.kind()) return false;
  const bool compared = rules.axes == Axes::Compared;
  switch (a.kind()) {
    case CrsKind::Geographic:
    case CrsKind::Geocentric: {
      const GeodeticCrs& x = *a.as_geodetic();
      const GeodeticCrs& y = *b.as_geodetic();
      return (!compared || axes_agree(x.coordinate_system, y.coordinate_system)) &&
             datums_agree(x.datum, y.datum, rules);
    }
    case CrsKind::Projected:
      return projected_equivalent(*a.as_projected(), a, *b.as_projected(), b, rules);
    case CrsKind::DerivedProjected: {
      const DerivedProjectedCrs& x = *a.as_derived_projected();
      const DerivedProjectedCrs& y = *b.as_derived_projected();
      // The deriving conversion acts on the base's values, axes and all.
      return x.conversion.method == y.conversion.method &&
             same_parameters(x.conversion.parameters, y.conversion.parameters) &&
             x.coordinate_system.kind == y.coordinate_system.kind &&
             (!compared || axes_agree(x.coordinate_system, y.coordinate_system)) &&
             projected_equivalent(x.base, a, y.base, b, Rules{Axes::Compared, rules.shifts, rules.forms});
    }
    case CrsKind::Vertical:
      // Spellings of one name name one datum ("North_American_Vertical_Datum_1988" is "North American
      // Vertical Datum 1988", "British Isles height" the "British Isles height ensemble").
      return (!compared || axes_agree(a.as_vertical()->coordinate_system, b.as_vertical()->coordinate_system)) &&
             same_vertical_datum(*a.as_vertical(), *b.as_vertical());
    case CrsKind::Compound: {
      const auto& x = a.as_compound()->components;
      const auto& y = b.as_compound()->components;
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!equivalent(x[i], y[i], rules)) return false;
      }
      return true;
    }
    case CrsKind::Bound: {
      const BoundCrs& x = *a.as_bound();
      const BoundCrs& y = *b.as_bound();
      return shifts_equivalent(x.transformation, y.transformation) && equivalent(*x.source, *y.source, rules) &&
             equivalent(*x.target, *y.target, Rules{Axes::Ignored, rules.shifts, rules.forms});
    }
    case CrsKind::Temporal:
      return temporal_equivalent(*a.as_temporal(), *b.as_temporal(), compared);
    case CrsKind::Engineering: {
      // A site's values mean the same in the same kind of coordinate system of the same axes: a grid in
      // feet, counted west, or of three axes is another.
      const EngineeringCrs& x = *a.as_engineering();
      const EngineeringCrs& y = *b.as_engineering();
      return same_engineering_datum(x, y) &&
             (!compared || (common::equals_ignore_ascii_case(x.cs_type, y.cs_type) &&
                            axes_agree(x.coordinate_system, y.coordinate_system)));
    }
  }
  return false;
}

}  // namespace

bool same_vertical_datum(const VerticalCrs& a, const VerticalCrs& b) {
  // A datum's own EPSG identifier names it whatever its name says; where only one states one, the names tell.
  const auto epsg_id = [](const VerticalDatum& d) {
    return epsg_code_of(d.ensemble.has_value() && d.ensemble->identifier.has_value() ? d.ensemble->identifier
                                                                                     : d.identifier);
  };
  const std::optional<std::string> x = epsg_id(a.datum), y = epsg_id(b.datum);
  if (x.has_value() && y.has_value()) return *x == *y;
  return datum_name_key(vertical_datum_name(a.datum)) == datum_name_key(vertical_datum_name(b.datum));
}

bool same_engineering_datum(const EngineeringCrs& a, const EngineeringCrs& b) {
  return a.datum_name == b.datum_name;
}

bool Crs::is_equivalent(const Crs& a, const Crs& b) { return equivalent(a, b, Rules{}); }

bool Crs::is_equivalent(const Crs& a, const Crs& b, KeywordNullShifts shifts) {
  return equivalent(a, b, Rules{Axes::Compared, shifts});
}

bool equivalent_as_made(const Crs& a, const Crs& b, Crs::KeywordNullShifts shifts) {
  return equivalent(a, b, Rules{Axes::Compared, shifts, Forms::Made});
}

}  // namespace meridra::crs
