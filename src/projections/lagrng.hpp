// Lagrange's conformal projection of the whole sphere into a circle of radius 2 ("lagrng").
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Lagrng {
  double a1 = 0;   // ((1 - s) / (1 + s))^hrw, s = sin(lat_1)
  double a2 = 0;   // a1^2
  double hrw = 0;  // 0.5 / W
  double hw = 0;   // 0.5 W
  double rw = 0;   // 1 / W
  double w = 0;    // W

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Kind InvalidOp for W <= 0 or lat_1 at a pole.
engine::OpResult<engine::OperationSetup> lagrng_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
