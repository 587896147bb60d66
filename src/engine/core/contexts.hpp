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
// `given` says whether the text gives the value (a number under its key) or the frame's default stands
// in for it, so that a projection with defaults of its own (the Krovak's origin and scale) need not read
// the key a second time.
class ContextValue {
 public:
  ContextValue(double value) noexcept : value_(value) {}  // NOLINT: reads as the double it holds
  ContextValue(double value, bool* read, bool given = true) noexcept : value_(value), read_(read), given_(given) {}

  operator double() const noexcept {  // NOLINT: as above
    if (read_ != nullptr) *read_ = true;
    return value_;
  }
  // Asking counts as a read too: what the projection does may hang on the answer.
  bool given() const noexcept {
    if (read_ != nullptr) *read_ = true;
    return given_;
  }

 private:
  double value_;
  bool* read_ = nullptr;
  bool given_ = true;
};

// The single argument of every projection constructor and family dispatcher.
struct ProjectionContext {
  const Ellipsoid& ellipsoid;
  const ParamSource& params;
  ContextValue phi0;  // lat_0 as an angle, radians; 0 when absent or unreadable
  ContextValue k0;    // k_0, else k; 1.0 when both are absent
  // lon_0 as an angle, radians, and x_0 and y_0, metres, as the frame applies them; 0 when absent.
  ContextValue lam0 = ContextValue(0.0, nullptr, false);
  ContextValue x0 = 0.0;
  ContextValue y0 = 0.0;

  // The values read from `params` as the step set-up reads them.
  static ProjectionContext from_params(const Ellipsoid& ellipsoid, const ParamSource& params) {
    std::optional<double> k0 = params.get_f64("k_0");
    if (!k0) k0 = params.get_f64("k");
    const std::optional<double> phi0 = params.get_angle("lat_0"), lam0 = params.get_angle("lon_0");
    return ProjectionContext{ellipsoid,
                             params,
                             ContextValue(phi0.value_or(0.0), nullptr, phi0.has_value()),
                             ContextValue(k0.value_or(1.0), nullptr, k0.has_value()),
                             ContextValue(lam0.value_or(0.0), nullptr, lam0.has_value()),
                             params.get_f64("x_0").value_or(0.0),
                             params.get_f64("y_0").value_or(0.0)};
  }
};

// The argument of conversion and transformation constructors.
struct TransformationContext {
  const Ellipsoid& ellipsoid;
  const ParamSource& params;
  const FileProvider& files;
};

}  // namespace meridra::engine
