#include "crs/units.hpp"

namespace meridra::crs {

UnitOfMeasure unit_degree() { return {"degree", kDegToRad, UnitKind::Angular}; }
UnitOfMeasure unit_metre() { return {"metre", 1.0, UnitKind::Linear}; }
UnitOfMeasure unit_unity() { return {"unity", 1.0, UnitKind::Scale}; }

UnitOfMeasure unit_for_kind(std::string_view kind) {
  if (kind == "angle") return unit_degree();
  if (kind == "scale") return unit_unity();
  return unit_metre();
}

}  // namespace meridra::crs
