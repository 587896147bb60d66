// Cassini-Soldner ("cass") on the sphere and the ellipsoid, with the optional hyperbolic variant. The
// ellipsoidal inverse refines the classic series by Newton steps on the forward, so that the forward
// of the result reproduces the input even far from the central meridian.
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include <optional>

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Cass {
  double es = 0.0;
  double m0 = 0.0;                 // meridian distance of phi0 (0 on the sphere)
  std::optional<engine::EnFn> en;  // present exactly on the ellipsoid, and selects its formulas
  double phi0 = 0.0;
  bool hyperbolic = false;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;

 private:
  Xy ellipsoidal_fwd(double lam, double phi) const;
  engine::OpResult<Xy> ellipsoidal_inv(double x, double y) const;
};

engine::OpResult<engine::OperationSetup> cass_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
