// Lambert conformal conic ("lcc", one or two standard parallels, sphere or ellipsoid, with a dual
// forward) and the "alternative" Lambert conformal conic ("lcca", a cubic in the meridian distance from
// the origin latitude, iterated in the inverse). Both apply k0 themselves.
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/lcc_batch.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

// Points run the kernels of lcc_batch.hpp, alone or in blocks; only the inverse on an ellipsoid flatter
// than the conformal series serves solves for the latitude point by point.
struct Lcc {
  bool spherical = false;
  double e = 0;
  double c = 0;     // cone constant factor C
  double n = 0;     // cone constant
  double rho0 = 0;  // radius of the origin latitude, before k0
  double k0 = 1;
  engine::ConformalInverse conformal;
  LccCoeffs kernel;  // the numbers above and the conformal series, as the kernels read them

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  void fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  void inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  static engine::OpError block_error();
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;

 private:
  // The inverse of one point with Newton's solution for the latitude.
  engine::OpResult<Xy> inv_solved(Xy xy) const;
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
