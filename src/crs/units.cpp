/*
 * Makes the base units and recognises degree and metre by size, not name.
 */
#include "crs/units.hpp"

#include <cmath>

namespace meridra::crs {

UnitOfMeasure unit_degree() { return {"degree", kDegToRad, UnitKind::Angular}; }
UnitOfMeasure unit_metre() { return {"metre", 1.0, UnitKind::Linear}; }
UnitOfMeasure unit_unity() { return {"unity", 1.0, UnitKind::Scale}; }

UnitOfMeasure unit_for_kind(std::string_view kind) {
  if (kind == "angle") return unit_degree();
  if (kind == "scale") return unit_unity();
  // Any other kind, "length" or unknown, gets the metre.
  return unit_metre();
}

bool is_degree(const UnitOfMeasure& unit) { return std::fabs(unit.factor / kDegToRad - 1) <= 1e-12; }
// The kind is not read: unity, factor 1, passes too.
bool is_metre(const UnitOfMeasure& unit) { return std::fabs(unit.factor - 1) < 1e-15; }

}  // namespace meridra::crs
