// Gnomonic projection ("gnom"): great circles, and on the ellipsoid geodesics through the centre, map to
// straight lines. The sphere uses the central perspective in four aspects; the ellipsoid places a point at
// m12/M12 from the centre along the geodesic's azimuth. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/geodesic/geodesic.hpp"
#include "projections/azimuthal_mode.hpp"

namespace meridra::projections {

struct Gnom {
  AzimuthalMode mode = AzimuthalMode::Obliq;
  double sinph0 = 0;
  double cosph0 = 0;
  double phi0 = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct GnomEllipsoidal {
  engine::Geodesic g{1, 0};  // a = 1 and the ellipsoid's flattening
  double lat0_deg = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Never fails: Gnom on a sphere, GnomEllipsoidal otherwise.
engine::OpResult<engine::OperationSetup> gnom_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
