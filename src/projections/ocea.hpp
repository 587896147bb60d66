// Oblique cylindrical equal-area projection of the sphere ("ocea"), its oblique pole given by a point and
// an azimuth or by two points on the central line. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Ocea {
  double rok = 0;     // 1/k0, northing scale
  double rtk = 0;     // k0, easting scale
  double sinphi = 0;  // of the oblique pole's latitude
  double cosphi = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Sets the central meridian to the pole's longitude plus pi/2.
engine::OpResult<engine::OperationSetup> ocea_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
