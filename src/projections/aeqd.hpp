// Azimuthal equidistant projection ("aeqd"): distance and azimuth from the centre are true. Spherical
// formulas on a sphere; on the ellipsoid the polar aspects use the meridian distance, the equatorial and
// oblique aspects solve the geodesic problem exactly, and the flag "guam" selects a local approximation.
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/series/meridian.hpp"
#include "engine/geodesic/geodesic.hpp"
#include "projections/azimuthal_mode.hpp"

namespace meridra::projections {

struct Aeqd {
  AzimuthalMode mode = AzimuthalMode::Obliq;
  bool spherical = false;
  bool guam = false;
  double sinph0 = 0;
  double cosph0 = 0;
  double phi0 = 0;
  engine::EnFn en;
  double m1 = 0;  // meridian distance of phi0 (guam form)
  double mp = 0;  // meridian distance of the pole (ellipsoidal polar aspects)
  double e = 0;
  double es = 0;
  engine::Geodesic g{1, 0};  // a = 1 and the ellipsoid's flattening

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;

 private:
  engine::OpResult<engine::Coord2> fwd_ellipsoidal(engine::Coord2 lp) const;
  // The centre test and the exact solution through the inverse geodesic problem.
  engine::OpResult<engine::Coord2> fwd_geodesic(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv_ellipsoidal(engine::Coord2 xy) const;
};

// Kind IllegalArgValue when |lat_0| exceeds pi/2.
engine::OpResult<engine::OperationSetup> aeqd_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
