// Lambert azimuthal equal-area ("laea") in its polar, oblique and equatorial aspects, on the sphere or
// the ellipsoid (through the authalic latitude), with a dual forward. k0 is not used.
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include <optional>

#include "projections/azimuthal_mode.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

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

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;
};

engine::OpResult<engine::OperationSetup> laea_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
