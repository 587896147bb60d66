// The quadrilateralized spherical cube ("qsc"): one face of a cube about the globe, mapped equal-area to
// the square [-1, 1]^2 by the four triangular areas around the face centre. The face is chosen by the
// step's origin; on an ellipsoid latitudes are geocentric. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "projections/polyhedra/cube_faces.hpp"

namespace meridra::projections {

struct Qsc {
  CubeSide face = CubeSide::Front;
  CubeShape shape;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

engine::OperationSetup qsc_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
