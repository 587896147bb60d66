// Stereographic projection ("stere": polar, oblique and equatorial aspects, sphere or ellipsoid through
// the conformal latitude, optional latitude of true scale) and the universal polar stereographic ("ups",
// a fixed polar set-up that overrides the step's origin, scale and false origin).
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/azimuthal_mode.hpp"
#include "projections/projection_support.hpp"
#include "projections/stere_batch.hpp"

namespace meridra::projections {

// Points run the kernels of stere_batch.hpp, alone or in blocks; only ellipsoids flatter than the
// conformal series serve take the point formulas.
struct Stere {
  AzimuthalMode mode = AzimuthalMode::NPole;
  bool spherical = true;
  double e = 0;
  double akm1 = 0;   // scale constant of the radius
  double sinx1 = 0;  // sine and cosine of the origin's (conformal) latitude, oblique and equatorial
  double cosx1 = 0;
  double phi0 = 0;
  engine::ConformalInverse conformal;
  bool uses_kernels = false;  // the sphere, or an ellipsoid the conformal series serves
  StereCoeffs kernel;

  // The state of any aspect; never fails. The scale is read only by the aspects that take it: about a pole
  // a latitude of true scale other than the pole gives the scale itself.
  static Stere make(const engine::Ellipsoid& ellipsoid, double phi0, engine::ContextValue k0, double lat_ts);

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  void fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  void inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  static engine::OpError block_error();
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;

 private:
  // The point formulas of the ellipsoid, for the ellipsoids the kernels leave to them.
  engine::OpResult<Xy> fwd_point(Xy lp) const;
  engine::OpResult<Xy> inv_point(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> stere_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> ups_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
