// Colombia urban projection ("col_urban"): a local city-grid projection whose surface is raised to the
// height h_0 above the ellipsoid. The inverse is the closed form, so a round trip is exact only near
// the origin.
// The state is immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct ColUrban {
  double h0 = 0;       // height of the projection plane, in units of a
  double rho0 = 0;     // meridian radius of curvature at phi0
  double a_coeff = 1;  // A = 1 + h0/nu0
  double b_coeff = 0;  // B = tan(phi0)/(2 rho0 nu0)
  double c_coeff = 1;  // C = 1 + h0
  double d_coeff = 0;  // D = rho0 (1 + h0/(1 - es))
  double es = 0;
  double phi0 = 0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> col_urban_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
