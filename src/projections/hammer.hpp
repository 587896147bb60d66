// Hammer's equal-area projection of the sphere ("hammer", generalised by W and M) and Wagner VII, the
// Hammer-Wagner projection ("wag7", forward only: every inverse fails with kind NoInverseOp and has_inverse
// answers false). Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Hammer {
  double w = 0;   // longitude factor
  double m = 0;   // M / w
  double rm = 0;  // 1 / M

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Kind IllegalArgValue for a W or M that is bare, unreadable or zero.
engine::OpResult<engine::OperationSetup> hammer_setup(const engine::ProjectionContext& ctx);

struct Wag7 {
  std::string fmt() const { return "Wag7"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

}  // namespace meridra::projections
