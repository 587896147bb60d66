// Ellipsoidal oblique stereographic projections: "sterea" projects stereographically on the conformal
// (Gauss) sphere; "rouss" (Roussilhe) is a double power series in the meridional distance from the
// origin and the reduced longitude. Both apply k0 themselves.
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"
#include "projections/sterea_batch.hpp"

namespace meridra::projections {

// Points run the kernels of sterea_batch.hpp, alone or in blocks; only the inverse on ellipsoids flatter
// than the conformal series serve takes the point formula (the iteration of the Gauss inverse).
struct Sterea {
  engine::Gauss en;  // constants of the conformal sphere
  double phic0 = 0;  // conformal latitude of the origin
  double sinc0 = 0;
  double cosc0 = 1;
  double r2 = 2;     // twice the radius of the conformal sphere
  double k0 = 1;
  bool inverse_kernel = false;  // the conformal series serve this ellipsoid
  StereaCoeffs kernel;

  static engine::OpResult<Sterea> make(const engine::Ellipsoid& ellipsoid, double phi0, double k0);

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  void fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  void inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  static engine::OpError block_error();

 private:
  // The point formula of the inverse, for the ellipsoids the inverse kernel leaves to it.
  engine::OpResult<Xy> inv_point(Xy xy) const;
};

struct Rouss {
  engine::Mdist en;  // meridional-distance series
  double s0 = 0;     // meridional distance of phi0
  double k0 = 1;
  double es = 0;
  double a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a6 = 0;
  double b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, b7 = 0, b8 = 0;
  double c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0, c7 = 0, c8 = 0;
  double d1 = 0, d2 = 0, d3 = 0, d4 = 0, d5 = 0, d6 = 0, d7 = 0, d8 = 0, d9 = 0, d10 = 0, d11 = 0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> sterea_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> rouss_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
