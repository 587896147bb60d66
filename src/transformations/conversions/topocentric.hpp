// "topocentric": earth-centred cartesian X, Y, Z to local east, north, up about an origin given either as
// cartesian coordinates (X_0, Y_0, Z_0) or geodetically (lon_0, lat_0, h_0) on the step's ellipsoid.
#pragma once

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct Topocentric final : engine::CoordOperation {
  double x0 = 0, y0 = 0, z0 = 0;
  double sinphi0 = 0, cosphi0 = 1, sinlam0 = 0, coslam0 = 1;

  std::string fmt() const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  // The 4-D slots are the interface's: the 3-D slots with t copied.
};

// Kind MissingParam for a missing or unusable origin, kind MutuallyExclusiveArgs for an origin given both ways.
// Cartesian both sides.
SetupResult make_topocentric(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
