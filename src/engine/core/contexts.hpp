// What constructors receive. Both hold references only: they live for one constructor call.
#pragma once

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
};

// The argument of conversion and transformation constructors.
struct TransformationContext {
  const Ellipsoid& ellipsoid;
  const ParamSource& params;
  const FileProvider& files;
};

}  // namespace meridra::engine
