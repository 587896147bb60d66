// HEALPix ("healpix": an equal-area equatorial band and four polar triangles per hemisphere, optionally
// turned in the plane) and rHEALPix ("rhealpix": the polar triangles of each hemisphere gathered into one
// square over a chosen equatorial square). On an ellipsoid both work on the authalic sphere.
// Immutable; thread-safe.
#pragma once

#include <optional>
#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/series/authalic.hpp"

namespace meridra::projections {

// The authalic sphere of the step's ellipsoid (empty coefficients on a sphere).
struct AuthalicSphere {
  std::optional<engine::Apa> apa;
  double qp = 0;
  double rqda = 1;

  double to_authalic(double phi) const;
  double from_authalic(double beta) const;
};

struct HealPix {
  double rot_xy = 0;  // radians
  AuthalicSphere sphere;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct RHealPix {
  int north_square = 0;  // 0-3
  int south_square = 0;
  AuthalicSphere sphere;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// The unit-sphere HEALPix equations, shared by both.
engine::Coord2 healpix_sphere_fwd(engine::Coord2 lp);
engine::OpResult<engine::Coord2> healpix_sphere_inv(engine::Coord2 xy);

engine::OpResult<engine::OperationSetup> healpix_setup(const engine::ProjectionContext& ctx);
// Kind IllegalArgValue for a north_square or south_square outside 0-3.
engine::OpResult<engine::OperationSetup> rhealpix_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
