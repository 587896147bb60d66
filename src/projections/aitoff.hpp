// The Aitoff projection of the sphere ("aitoff") and Winkel's tripel ("wintri"), the mean of Aitoff and
// the equirectangular projection with standard parallel lat_1. The inverse is Newton's method on the
// forward. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

enum class AitoffMode { Aitoff, WinkelTripel };

struct Aitoff {
  double cosphi1 = 0;  // cosine of the equirectangular part's standard parallel
  AitoffMode mode = AitoffMode::Aitoff;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

engine::OpResult<engine::OperationSetup> aitoff_setup(const engine::ProjectionContext& ctx);
// Kind IllegalArgValue when cos(lat_1) is exactly 0.
engine::OpResult<engine::OperationSetup> wintri_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
