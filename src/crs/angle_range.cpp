/*
 * Searches a CRS for the first angle too large to be stated and returns its label.
 * angle_beyond_range picks the check by the kind of CRS and calls itself for the members of
 * compound and bound ones. In each CRS the prime meridian is tested before the conversion
 * parameters, and a base before what is derived from it, which decides the name reported when
 * several are too large.
 */
#include "crs/angle_range.hpp"

#include <cmath>

#include "common/quoted.hpp"
#include "crs/units.hpp"

namespace meridra::crs {
namespace {

std::optional<std::string> in_datum(const GeodeticDatum& datum) {
  if (!beyond_angles(datum.prime_meridian.longitude)) return std::nullopt;
  return "PRIMEM[" + common::quoted(datum.prime_meridian.name) + "]";
}

std::optional<std::string> in_conversion(const Conversion& conversion) {
  for (const ConversionParameter& p : conversion.parameters) {
    // Only angular parameters count, since a length such as a false easting has no such limit. The
    // factor turns the value into the radians beyond_angles expects.
    if (p.unit.kind == UnitKind::Angular && beyond_angles(p.value * p.unit.factor)) {
      return "PARAMETER[" + common::quoted(p.name) + "]";
    }
  }
  return std::nullopt;
}

std::optional<std::string> in_projected(const ProjectedCrs& crs) {
  if (auto found = in_datum(crs.base.datum)) return found;
  return in_conversion(crs.conversion);
}

}  // namespace

// An infinite angle is beyond the range, while a NaN fails the comparison and passes as within it.
bool beyond_angles(double radians) noexcept { return std::fabs(radians * kRadToDeg) >= 1e15; }

std::optional<std::string> angle_beyond_range(const Crs& crs) {
  if (const GeodeticCrs* geodetic = crs.as_geodetic()) return in_datum(geodetic->datum);
  if (const ProjectedCrs* projected = crs.as_projected()) return in_projected(*projected);
  if (const DerivedProjectedCrs* derived = crs.as_derived_projected()) {
    if (auto found = in_projected(derived->base)) return found;
    return in_conversion(derived->conversion);
  }
  if (const CompoundCrs* compound = crs.as_compound()) {
    for (const Crs& component : compound->components) {
      if (auto found = angle_beyond_range(component)) return found;
    }
  }
  if (const BoundCrs* bound = crs.as_bound()) {
    // The source is searched first, so its angle is the one named if both sides have one.
    if (auto found = angle_beyond_range(*bound->source)) return found;
    return angle_beyond_range(*bound->target);
  }
  return std::nullopt;
}

}  // namespace meridra::crs
