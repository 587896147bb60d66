// Lambert conformal conic ("lcc", one or two standard parallels, sphere or ellipsoid, with a dual
// forward) and the "alternative" Lambert conformal conic ("lcca", a cubic in the meridian distance from
// the origin latitude, iterated in the inverse). Both apply k0 themselves.
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Lcc {
  bool spherical = false;
  double e = 0;
  double c = 0;     // cone constant factor C
  double n = 0;     // cone constant
  double rho0 = 0;  // radius of the origin latitude, before k0
  double k0 = 1;
  engine::ConformalInverse conformal;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;
};

struct Lcca {
  engine::EnFn en;
  double r0 = 0;  // N0 / tan(phi0)
  double l = 0;   // sin(phi0), the cone constant
  double m0 = 0;  // meridian distance of phi0
  double c = 0;   // coefficient of the cubic, 1/(6 R0 N0)
  double k0 = 1;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> lcc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> lcca_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
