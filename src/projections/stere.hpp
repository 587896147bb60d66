// Stereographic projection ("stere": polar, oblique and equatorial aspects, sphere or ellipsoid through
// the conformal latitude, optional latitude of true scale) and the universal polar stereographic ("ups",
// a fixed polar set-up that overrides the step's origin, scale and false origin).
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/azimuthal_mode.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Stere {
  AzimuthalMode mode = AzimuthalMode::NPole;
  bool spherical = true;
  double e = 0;
  double akm1 = 0;   // scale constant of the radius
  double sinx1 = 0;  // sine and cosine of the origin's (conformal) latitude, oblique and equatorial
  double cosx1 = 0;
  double phi0 = 0;
  engine::ConformalInverse conformal;

  // The state of any aspect; never fails.
  static Stere make(const engine::Ellipsoid& ellipsoid, double phi0, double k0, double lat_ts);

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;
};

engine::OpResult<engine::OperationSetup> stere_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> ups_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
