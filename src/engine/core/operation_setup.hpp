// What constructors hand back: a projection's OperationSetup (overrides, operation, optional
// differentiable companion, unit kinds, flags), or a conversion's/transformation's TransformationSetup.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/ad_projection.hpp"
#include "engine/core/coord_operation.hpp"
#include "engine/core/io_units.hpp"

namespace meridra::engine {

struct OperationSetup {
  // Values that replace the step's own lon_0, k_0/k, x_0, y_0 and lat_0.
  std::optional<double> lam0;
  std::optional<double> k0;
  std::optional<double> x0;
  std::optional<double> y0;
  std::optional<double> phi0;
  CoordOperationPtr operation;
  std::shared_ptr<const engine::AdProjection> ad;
  IoUnits left = IoUnits::Radians;
  IoUnits right = IoUnits::Classic;
  bool is_latlong = false;
  std::optional<bool> over;  // forces the step's `over`; none leaves it to the parameter
};

struct TransformationSetup {
  CoordOperationPtr operation;
  IoUnits left = IoUnits::Whatever;
  IoUnits right = IoUnits::Whatever;
};

}  // namespace meridra::engine
