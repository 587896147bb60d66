// The icosahedral air-ocean projection ("airocean"): each point goes gnomonically onto the face of a
// fixed icosahedron whose spherical triangle holds it, and the face is moved rigidly into its place in a
// flat net of 23 triangles (two faces are cut to keep the land masses whole). On an ellipsoid latitudes
// are geocentric. Immutable; thread-safe.
#pragma once

#include <array>
#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct Tri {
  Vec3 p1, p2, p3;
};

// A rigid motion in homogeneous form, row-major (bottom row 0, 0, 0, 1).
using Mat4 = std::array<double, 16>;

struct Airocean {
  static constexpr int kFaces = 23;
  std::array<Tri, kFaces> ico_faces;
  std::array<Vec3, kFaces> ico_centers;
  std::array<Vec3, kFaces> ico_normals;
  std::array<Tri, kFaces> air_faces;  // net points as (x, y, 1)
  std::array<Mat4, kFaces> ico_air;   // face plane -> net
  std::array<Mat4, kFaces> air_ico;   // net -> face plane
  bool has_ellipsoid = false;
  double one_minus_f_squared = 1;
  double b = 1;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// "orient=horizontal" turns the net a quarter turn; any other value keeps the upright layout.
engine::OperationSetup airocean_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
