// Krovak oblique conformal conic ("krovak") and its modified form with the polynomial grid correction
// ("mod_krovak"). Defined on a conformal sphere of the Bessel 1841 ellipsoid with fixed constants; the
// step's ellipsoid only sets the scale between Bessel metres and units of its own semi-major axis.
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include <array>

#include "projections/projection_support.hpp"

namespace meridra::projections {

// The fixed constants of the modified form, those of the EPSG method: the evaluation point (X0, Y0,
// metres) about which the polynomial grid correction is taken, and its coefficients C1 to C10. A CRS's
// description states them too.
struct KrovakModifiedConstants {
  double x0;
  double y0;
  std::array<double, 10> c;
};
inline constexpr KrovakModifiedConstants kKrovakModified = {
    1089000,
    654000,
    {0.02946529277, 0.02515965696, 1.193845912e-7, -4.668270147e-7, 9.233980362e-12, 1.523735715e-12,
     1.696780024e-18, 4.408314235e-18, -8.331083518e-24, -3.689471323e-24}};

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
