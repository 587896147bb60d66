// The S2 cube face ("s2"): the point's direction cut with one face plane of the S2 cell cube (face
// coordinates u, v in [-1, 1]) and mapped to s, t in [0, 1] by a transfer function. The face is chosen
// by the step's origin and the central meridian is fixed at 0; on an ellipsoid latitudes are
// geocentric. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "projections/polyhedra/cube_faces.hpp"

namespace meridra::projections {

// The S2 face order: +x, +y, +z, -x, -y, -z.
enum class S2Face { Front, Right, Top, Back, Left, Bottom };
enum class S2Transfer { Linear, Quadratic, Tangent, NoConversion };

struct S2 {
  S2Face face = S2Face::Front;
  S2Transfer uv_to_st = S2Transfer::Quadratic;
  CubeShape shape;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Kind IllegalArgValue for a UVtoST other than "linear", "quadratic", "tangent" or "none".
engine::OpResult<engine::OperationSetup> s2_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
