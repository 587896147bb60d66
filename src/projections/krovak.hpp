// Krovak oblique conformal conic ("krovak") and its modified form with the polynomial grid correction
// ("mod_krovak"). Defined on a conformal sphere of the Bessel 1841 ellipsoid with fixed constants; the
// step's ellipsoid only sets the scale between Bessel metres and units of its own semi-major axis.
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Krovak {
  double alpha = 0;  // ratio of longitudes on the sphere
  double k = 0;      // constant of the latitude mapping to the sphere
  double n = 0;      // cone constant, sine of the pseudo-standard parallel
  double rho0 = 0;   // radius of the pseudo-standard parallel, with k0
  double ad = 0;     // co-latitude of the cone axis
  bool easting_northing = true;
  bool modified = false;
  double e = 0;
  double a_scale = 1;
  double fwd_corr_x = 0;
  double fwd_corr_y = 0;
  double inv_corr_x = 0;
  double inv_corr_y = 0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> krovak_new(const engine::ProjectionContext& ctx, bool modified);

}  // namespace meridra::projections
