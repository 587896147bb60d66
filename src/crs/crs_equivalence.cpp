// Crs::is_equivalent: whether two CRSs place coordinates alike, kind by kind. It reads the projected
// CRSs' conversions the way the operations do (projected_equivalence), which the CRS model itself does
// not need to know, so it lives beside the model rather than in it.
#include <string>

#include "crs/crs.hpp"
#include "crs/datum_name_key.hpp"
#include "crs/projected_equivalence.hpp"

namespace meridra::crs {

namespace {

// A UTM zone is the Transverse Mercator it stands for: a text that names the zone's parameters reads back
// from its WKT as the zone.
bool projected_equivalent(const ProjectedCrs& x, const ProjectedCrs& y) {
  const ProjectedCrs a = as_transverse_mercator(x), b = as_transverse_mercator(y);
  return a.conversion.method == b.conversion.method && a.coordinate_system.kind == b.coordinate_system.kind &&
         GeodeticDatum::is_equivalent(on_map_figure(a).base.datum, on_map_figure(b).base.datum) &&
         conversions_and_units_agree(a, b);
}

// A vertical datum is named by its ensemble when it has one.
const std::string& vertical_datum_name(const VerticalDatum& d) noexcept {
  return d.ensemble.has_value() ? d.ensemble->name : d.name;
}

bool shifts_equivalent(const std::optional<Towgs84>& a, const std::optional<Towgs84>& b) noexcept {
  if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
  return a->close_to(*b);
}

}  // namespace

bool Crs::is_equivalent(const Crs& a, const Crs& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case CrsKind::Geographic:
    case CrsKind::Geocentric:
      return GeodeticDatum::is_equivalent(a.as_geodetic()->datum, b.as_geodetic()->datum);
    case CrsKind::Projected:
      return projected_equivalent(*a.as_projected(), *b.as_projected());
    case CrsKind::DerivedProjected: {
      const DerivedProjectedCrs& x = *a.as_derived_projected();
      const DerivedProjectedCrs& y = *b.as_derived_projected();
      return x.conversion.method == y.conversion.method &&
             x.coordinate_system.kind == y.coordinate_system.kind && projected_equivalent(x.base, y.base);
    }
    case CrsKind::Vertical:
      // Spellings of one name name one datum ("North_American_Vertical_Datum_1988" is "North American
      // Vertical Datum 1988", "British Isles height" the "British Isles height ensemble").
      return datum_name_key(vertical_datum_name(a.as_vertical()->datum)) ==
             datum_name_key(vertical_datum_name(b.as_vertical()->datum));
    case CrsKind::Compound: {
      const auto& x = a.as_compound()->components;
      const auto& y = b.as_compound()->components;
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!is_equivalent(x[i], y[i])) return false;
      }
      return true;
    }
    case CrsKind::Bound: {
      const BoundCrs& x = *a.as_bound();
      const BoundCrs& y = *b.as_bound();
      return shifts_equivalent(x.transformation, y.transformation) && is_equivalent(*x.source, *y.source) &&
             is_equivalent(*x.target, *y.target);
    }
    case CrsKind::Temporal:
      return a.as_temporal()->datum_name == b.as_temporal()->datum_name &&
             a.as_temporal()->origin == b.as_temporal()->origin;
    case CrsKind::Engineering:
      return a.as_engineering()->datum_name == b.as_engineering()->datum_name;
  }
  return false;
}

}  // namespace meridra::crs
