// The CalCOFI station grid: line and station numbers from Mercator ordinates rotated by 30 degrees, with
// (80, 60) at 121.15 W 34.15 N; spherical or ellipsoidal. Its setup fixes the central meridian and false
// origin at 0 and declares projected output. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct CalCOFI {
  double e = 0;
  bool is_sphere = true;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

engine::OperationSetup calcofi_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
