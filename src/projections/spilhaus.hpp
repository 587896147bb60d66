// Spilhaus world ocean projection ("spilhaus"): the globe rotated about an oblique axis and mapped into a
// square by the elliptic square map, then rotated and scaled in the plane; on an ellipsoid the latitude
// is first made conformal. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Spilhaus {
  double sin_alpha = 0;
  double cos_alpha = 0;
  double lambda_0 = 0;  // longitude offset taken off before the rotation
  double beta = 0;      // longitude offset added after it
  double factor = 0;    // plane scale
  double cos_rot = 0, sin_rot = 0;
  double e = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Never fails: every parameter has a default. Overrides the central meridian, scale and latitude of
// origin with the values it used.
engine::OpResult<engine::OperationSetup> spilhaus_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
