// Lambert azimuthal equal-area ("laea") in its polar, oblique and equatorial aspects, on the sphere or
// the ellipsoid (through the authalic latitude), with a dual forward. k0 is not used.
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include <optional>

#include "projections/azimuthal_mode.hpp"
#include "projections/laea_batch.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

// On the sphere and on ellipsoids whose authalic series serve, points run the kernels of laea_batch.hpp,
// alone or in blocks; flatter ellipsoids take the point formulas (the closed form with Newton steps).
struct Laea {
  AzimuthalMode mode = AzimuthalMode::Equit;
  bool spherical = true;
  double phi0 = 0;
  double sinb1 = 0;  // sine and cosine of the origin's authalic latitude (oblique aspect only)
  double cosb1 = 0;
  double xmf = 0;    // easting and northing factors (ellipsoid)
  double ymf = 0;
  double qp = 0;     // authalic q at the pole (ellipsoid)
  double dd = 0;     // scale ratio of the origin (ellipsoid)
  double rq = 0;     // radius of the authalic sphere (ellipsoid)
  std::optional<engine::Apa> apa;
  bool uses_kernels = false;
  LaeaCoeffs kernel;

  // The state of any aspect; kind IllegalArgValue for a latitude of origin beyond a pole.
  static engine::OpResult<Laea> make(const engine::Ellipsoid& ellipsoid, double phi0);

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

engine::OpResult<engine::OperationSetup> laea_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
