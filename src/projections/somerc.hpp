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

// The Laborde oblique Mercator in closed form: the ellipsoid mapped conformally onto the Gauss sphere about
// the latitude of the centre, the transverse Mercator of that sphere along the great circle through the
// centre, and the grid turned toward the azimuth of the central line by the complex term G H^3. The inverse
// solves H + G H^3 = H0 by Newton's method to convergence.
struct Labrd {
  double k_r = 1;     // k0 times the radius of the conformal sphere (in units of a)
  double b = 1;       // ratio of longitudes on the sphere to those on the ellipsoid
  double c_iso = 0;   // constant of the isometric latitudes: psi_sphere = c_iso + b psi_ellipsoid
  double sin_s = 0;   // sine and cosine of the centre's latitude on the sphere
  double cos_s = 1;
  double g_re = 0;    // G = (1 - cos 2 alpha + i sin 2 alpha) / 12, alpha the azimuth of the central line
  double g_im = 0;
  double e = 0;
  engine::ConformalInverse conformal;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> somerc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> labrd_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
