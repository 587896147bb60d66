// Hotine oblique Mercator ("omerc") on the ellipsoid (the sphere is e = 0), defined by a centre and the
// azimuth of the central line, or by two points on it; rectified or unrectified output. The constructor
// computes its own central meridian and hands it to the step as the lam0 override.
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Omerc {
  double a_val = 0;   // A, scale of the aposphere (includes k0)
  double b_val = 0;   // B, exponent of the conformal mapping
  double e = 0;
  double e_big = 0;   // E, constant of the isometric mapping
  double arb = 0;     // A/B
  double bra = 0;     // B/A
  double rb = 0;      // 1/B
  double singam = 0;  // sin and cos of the central line's azimuth at the natural origin
  double cosgam = 0;
  double sinrot = 0;  // sin and cos of the rectification angle
  double cosrot = 0;
  double v_pole_n = 0;
  double v_pole_s = 0;
  double u_0 = 0;     // u of the projection centre (0 when u starts at the natural origin)
  bool no_rot = false;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> omerc_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
