// Orthographic projection ("ortho"): the globe seen from infinity, polar, oblique and equatorial aspects
// on the sphere or the ellipsoid, with the projected axes turned by "alpha" and scaled by k0.
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/azimuthal_mode.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Ortho {
  AzimuthalMode mode = AzimuthalMode::Equit;
  bool spherical = true;
  double sinph0 = 0;
  double cosph0 = 1;
  double nu0 = 1;       // 1/sqrt(1 - es sin^2 phi0)
  double y_shift = 0;   // es nu0 sin phi0 cos phi0
  double y_scale = 1;   // 1/sqrt(1 - es cos^2 phi0)
  double sinalpha = 0;
  double cosalpha = 1;
  double k0 = 1;
  double es = 0;
  double one_es = 1;
  double a = 1;
  double b = 1;
  double phi0 = 0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;

 private:
  // The inverses of the unrotated, unscaled pair (X, Y); the spherical one also gives the ellipsoidal
  // oblique inverse its starting point.
  engine::OpResult<Xy> spherical_inv(double x, double y) const;
  engine::OpResult<Xy> ellipsoidal_oblique_inv(double x, double y) const;
};

engine::OpResult<engine::OperationSetup> ortho_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
