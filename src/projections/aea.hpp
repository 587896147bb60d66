// Albers equal-area conic ("aea") and Lambert equal-area conic ("leac", the Albers cone whose first
// standard parallel is a pole). One state layout and one pair of formulas; "aea" also has a dual forward.
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Aea {
  double ec = 0;    // q at the pole as the inverse sees it (0 on the sphere)
  double n = 0;     // cone constant
  double c = 0;     // constant of the radius formula
  double dd = 0;    // 1/n
  double n2 = 0;    // 2n on the sphere, 0 on the ellipsoid
  double rho0 = 0;  // radius of the origin latitude
  double qp = 0;    // q at the pole
  double e = 0;
  double one_es = 1;
  bool ellips = false;
  engine::Apa apa;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;
};

// The Lambert equal-area conic: the same state and formulas under its own name; built without a
// differentiable companion.
struct Leac : Aea {
  std::string fmt() const;
};

engine::OpResult<engine::OperationSetup> aea_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> leac_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
