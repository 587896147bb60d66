#include "projections/latlong.hpp"

namespace meridra::projections {

engine::OperationSetup latlong_setup() {
  engine::OperationSetup setup;
  setup.x0 = 0.0;
  setup.y0 = 0.0;
  setup.operation = std::make_unique<LatLong>();
  setup.left = engine::IoUnits::Radians;
  setup.right = engine::IoUnits::Radians;
  setup.is_latlong = true;
  return setup;
}

}  // namespace meridra::projections
