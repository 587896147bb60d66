#include "crs/units.hpp"

namespace meridra::crs {

UnitOfMeasure unit_degree() { return {"degree", kDegreeInRadians, UnitKind::Angular}; }
UnitOfMeasure unit_metre() { return {"metre", 1.0, UnitKind::Linear}; }
UnitOfMeasure unit_unity() { return {"unity", 1.0, UnitKind::Scale}; }

}  // namespace meridra::crs
