// "tidesystem": a height offset that depends on the latitude alone, as a change of the permanent-tide
// system of heights does: offset = sin2 sin^2(phi) + sin4 sin^4(phi) + dh, in metres. The forward step adds
// it, the inverse subtracts it (the latitude is unchanged, so the same offset is taken off).
#pragma once

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct TideSystem final : engine::CoordOperation {
  double sin2 = 0;  // metres per sin^2 of the latitude
  double sin4 = 0;  // metres per sin^4 of the latitude
  double zoff = 0;  // metres

  std::string fmt() const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  // The 4-D slots are the interface's: the 3-D slots with t copied.

 private:
  double offset(double phi) const noexcept;
};

// Parameters `sin2`, `sin4` and `dh` (metres, each 0 when absent). Never fails. Radians both sides.
SetupResult make_tide_system(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
