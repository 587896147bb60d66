// What constructors receive. Both hold references only: they live for one constructor call.
#pragma once

#include <optional>

#include "engine/core/ellipsoid.hpp"
#include "engine/core/file_provider.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::engine {

// The single argument of every projection constructor and family dispatcher.
struct ProjectionContext {
  const Ellipsoid& ellipsoid;
  const ParamSource& params;
  double phi0;  // lat_0 as an angle, radians; 0 when absent or unreadable
  double k0;    // k_0, else k; 1.0 when both are absent

  // phi0 and k0 read from `params` as the step set-up reads them.
  static ProjectionContext from_params(const Ellipsoid& ellipsoid, const ParamSource& params) {
    std::optional<double> k0 = params.get_f64("k_0");
    if (!k0) k0 = params.get_f64("k");
    return ProjectionContext{ellipsoid, params, params.get_angle("lat_0").value_or(0.0), k0.value_or(1.0)};
  }
};

// The argument of conversion and transformation constructors.
struct TransformationContext {
  const Ellipsoid& ellipsoid;
  const ParamSource& params;
  const FileProvider& files;
};

}  // namespace meridra::engine
