// Chamberlin trimetric projection of the sphere ("chamb"): a point is placed at the mean of the three
// positions its distances from three control points give. Forward only (has_inverse false, kind NoInverseOp).
// Immutable; thread-safe.
#pragma once

#include <array>
#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

// Angular distance and azimuth, radians.
struct Vect {
  double r = 0;
  double az = 0;
  std::string fmt() const;
};

struct CtrlPoint {
  double phi = 0;
  double lam = 0;  // relative to the central meridian
  double cosphi = 0;
  double sinphi = 0;
  Vect v;          // to the next control point (the third's to the first)
  double px = 0;   // position in the plane
  double py = 0;
  std::string fmt() const;
};

struct Chamb {
  std::array<CtrlPoint, 3> c;
  double beta_1 = 0, beta_2 = 0;  // angles of the control triangle
  double px = 0, py = 0;          // base position of the forward

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

// Sets the central meridian to lon_0. Kind IllegalArgValue when two consecutive control points coincide.
engine::OpResult<engine::OperationSetup> chamb_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
