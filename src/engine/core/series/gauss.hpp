// The Gauss conformal sphere: conformal mapping of the ellipsoid onto a sphere about a latitude of origin.
#pragma once

#include <string>

#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::engine {

struct Gauss {
  double c = 0, k = 0, e = 0, ratexp = 0;
  std::string fmt() const;
  bool operator==(const Gauss&) const = default;
};

struct GaussInit {
  Gauss gauss;
  double chi0;  // conformal latitude of the origin on the sphere
  double rc;    // radius factor sqrt(1 - es)/(1 - es sin^2 phi0)
};

// Kind IllegalArgValue when the constants degenerate.
OpResult<GaussInit> gauss_ini(double e, double phi0);
// (lam, phi) on the ellipsoid to (lam', phi') on the sphere; x is the longitude.
Coord2 gauss_forward(Coord2 lp, const Gauss& g) noexcept;
// Kind NoConvergence when the iteration does not converge in 20 steps.
OpResult<Coord2> gauss_inverse(Coord2 lp, const Gauss& g);

}  // namespace meridra::engine
