// LatLong: the geographic pass-through ("latlong", "longlat", "latlon", "lonlat"); every operation is
// the identity, both sides are Radians and the step is marked as geographic.
#pragma once

#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

class LatLong final : public engine::CoordOperation {
 public:
  std::string fmt() const override { return "LatLong"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 c) const override { return c; }
  engine::OpResult<engine::Coord2> inv(engine::Coord2 c) const override { return c; }
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override { return c; }
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override { return c; }
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override { return c; }
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override { return c; }
  bool has_inverse() const override { return true; }
};

// Overrides x0 = y0 = 0, Radians -> Radians, is_latlong, no companion.
engine::OperationSetup latlong_setup();

}  // namespace meridra::projections
