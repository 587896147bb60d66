// Bonne's pseudoconic equal-area projection ("bonne") on the ellipsoid or the sphere. Immutable;
// thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/series/meridian.hpp"

namespace meridra::projections {

struct Bonne {
  bool spherical = false;  // es exactly 0
  double phi1 = 0;         // standard parallel
  double cphi1 = 0;        // sphere: cot phi1 (0 at a pole)
  double am1 = 0;          // ellipsoid: cos phi1 / (sqrt(1 - es sin^2 phi1) sin phi1)
  double m1 = 0;           // ellipsoid: meridian distance of phi1
  double es = 0;
  engine::EnFn en;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Kind IllegalArgValue when lat_1 is absent or within 1e-10 of the equator.
engine::OpResult<engine::OperationSetup> bonne_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
