// Oblique conformal projections through an intermediate sphere tangent at the latitude of origin: the
// Swiss oblique Mercator ("somerc") and the Laborde oblique Mercator ("labrd").
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Somerc {
  double k_field = 0;  // K, constant of the ellipsoid-to-sphere latitude mapping
  double c = 1;        // exponent of the mapping
  double hlf_e = 0;    // e/2
  double k_r = 1;      // radius of the intermediate sphere times k0
  double cosp0 = 1;    // cos and sin of the origin latitude on the sphere
  double sinp0 = 0;
  double e = 0;
  double rone_es = 1;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

struct Labrd {
  double k_rg = 1;     // k0 times the Gaussian radius at the latitude of origin
  double p0s = 0;      // latitude of origin on the sphere
  double a_coeff = 1;  // exponent of the latitude mapping
  double c_const = 0;  // constant of the latitude mapping
  double ca = 0, cb = 0, cc = 0, cd = 0;  // complex correction for the azimuth of the central line
  double phi0 = 0;
  double k0 = 1;
  double e = 0;
  double one_es = 1;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> somerc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> labrd_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
