// New Zealand map grid ("nzmg": complex power series on the International 1924 radius, with its origin
// and false origin built in) and the Gauss-Schreiber transverse Mercator ("gstmerc": a double projection
// through a conformal sphere).
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Nzmg {
  double phi0 = -0.7155849933176751;  // -41 degrees
  double a_scale = 1;                 // 6378388 / a, so that the step's scaling yields grid metres

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

struct Gstmerc {
  double n1 = 1;  // exponent of the conformal sphere
  double n2 = 1;  // sqrt(1 - es) k0 / (1 - es sin^2 phi0)
  double c = 0;   // constant of the latitude mapping
  double xs = 0;
  double ys = 0;  // -n2 times the conformal latitude of the origin
  double e = 0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> nzmg_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> gstmerc_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
