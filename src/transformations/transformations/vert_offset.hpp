// "vertoffset": a vertical offset with an optional tilt in latitude and longitude about an origin, the
// tilts turned into metres with the ellipsoid's radii of curvature at the origin.
#pragma once

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct VertOffset final : engine::CoordOperation {
  double lam0 = 0, phi0 = 0;            // origin of the tilt (radians)
  double slope_lat = 0, slope_lon = 0;  // radians
  double zoff = 0;                      // metres at the origin
  double rho0 = 0;                      // meridian radius of curvature at phi0
  double nu0 = 0;                       // prime-vertical radius of curvature at phi0

  std::string fmt() const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  // The 4-D slots are the interface's: the 3-D slots with t copied.

 private:
  double offset(double lam, double phi) const noexcept;
};

// Never fails. Radians both sides.
SetupResult make_vert_offset(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
