/*
 * Raises or lowers heights by an amount computed from latitude in radians. Both directions call
 * the same offset function with the unchanged latitude, so they cancel up to rounding.
 */
#include "transformations/transformations/tide_system.hpp"

#include <cmath>

#include "engine/core/debug_text.hpp"

namespace meridra::transformations {

using engine::Coord3;

double TideSystem::offset(double phi) const noexcept {
  const double s = std::sin(phi);
  const double s2 = s * s;
  // At 30 degrees s2 is 0.25, so the offset is 0.25 sin2 + 0.0625 sin4 + zoff.
  return sin2 * s2 + sin4 * (s2 * s2) + zoff;
}

std::string TideSystem::fmt() const {
  return engine::DebugText("TideSystem").field("sin2", sin2).field("sin4", sin4).field("zoff", zoff).str();
}

engine::OpResult<Coord3> TideSystem::fwd3d(Coord3 c) const { return Coord3{c.x, c.y, c.z + offset(c.y)}; }
engine::OpResult<Coord3> TideSystem::inv3d(Coord3 c) const { return Coord3{c.x, c.y, c.z - offset(c.y)}; }

SetupResult make_tide_system(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  TideSystem op;
  // With all three parameters absent the step leaves heights as they are.
  op.sin2 = p.get_f64("sin2").value_or(0.0);
  op.sin4 = p.get_f64("sin4").value_or(0.0);
  op.zoff = p.get_f64("dh").value_or(0.0);
  return make_setup(std::move(op), engine::IoUnits::Radians, engine::IoUnits::Radians);
}

}  // namespace meridra::transformations
