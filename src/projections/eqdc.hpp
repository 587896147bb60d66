// Equidistant conic ("eqdc"), American polyconic ("poly") and rectangular polyconic ("rpoly", sphere
// only, forward only). None applies a scale factor of its own.
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Eqdc {
  double n = 0;     // cone constant
  double rho0 = 0;  // radius of the origin latitude
  double c = 0;     // radius of the apex, as a meridian distance
  engine::EnFn en;
  bool ellips = false;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;
};

struct Poly {
  double ml0 = 0;  // ellipsoid: meridian distance of phi0; sphere: -phi0
  engine::EnFn en;
  bool spherical = true;
  double es = 0;
  double one_es = 1;
  double phi0 = 0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;
};

// Forward only: it has no inverse and says so (has_inverse false), so that a pipeline needing its
// inverse is refused when it is built rather than failing on every point.
struct Rpoly {
  double fxa = 0;
  double fxb = 0;
  bool mode = false;  // a latitude of true scale was given
  double phi0 = 0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
};

engine::OpResult<engine::OperationSetup> eqdc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> poly_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> rpoly_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
