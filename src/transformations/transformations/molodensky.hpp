// "molodensky": shifts geodetic coordinates between datums directly (no cartesian detour) with the
// standard or abridged Molodensky formulas, from three translations and the differences of semi-major
// axis and flattening; the source ellipsoid is the step's.
#pragma once

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct Molodensky final : engine::CoordOperation {
  double a = 0, es = 0, f = 0;  // source ellipsoid
  double dx = 0, dy = 0, dz = 0;
  double da = 0, df = 0;
  bool abridged = false;

  std::string fmt() const override;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 c) const override;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 c) const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  // The 4-D slots are the interface's: the 3-D slots with t copied.
};

// (dlam, dphi, dh) at a point; kind OutsideProjectionDomain where a denominator vanishes. The inverse evaluates the
// deltas once at the point it is given and subtracts them (first-order inverse, no iteration).
engine::OpResult<engine::Coord3> molodensky_deltas(const Molodensky& m, double lam, double phi, double h);

// dx, dy, dz, da, df all required (kind MissingParam at the first one missing). Radians both sides.
SetupResult make_molodensky(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
