// What constructors receive. Both hold references only: they live for one constructor call.
#pragma once

#include <optional>

#include "engine/core/ellipsoid.hpp"
#include "engine/core/file_provider.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::engine {

// A common value the step frame hands a projection's constructor. A set-up that wants to know whether the
// projection computes with the value (a CRS writer states only what it does) points it at a flag, which
// every read then sets; the projections themselves read it as a plain double.
class ContextValue {
 public:
  ContextValue(double value) noexcept : value_(value) {}  // NOLINT: reads as the double it holds
  ContextValue(double value, bool* read) noexcept : value_(value), read_(read) {}

  operator double() const noexcept {  // NOLINT: as above
    if (read_ != nullptr) *read_ = true;
    return value_;
  }

 private:
  double value_;
  bool* read_ = nullptr;
};

// The single argument of every projection constructor and family dispatcher.
struct ProjectionContext {
  const Ellipsoid& ellipsoid;
  const ParamSource& params;
  ContextValue phi0;  // lat_0 as an angle, radians; 0 when absent or unreadable
  ContextValue k0;    // k_0, else k; 1.0 when both are absent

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
