// Bipolar oblique conic conformal projection ("bipc"): two oblique conformal conics of the sphere with
// fixed poles, joined along their common line; a point belongs to the cone its azimuth selects.
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Bipc {
  bool noskew = false;  // rotate the output into the frame of the poles' common axis

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

engine::OpResult<engine::OperationSetup> bipc_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
