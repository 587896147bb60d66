// The reference ellipsoid of a step: a plain value record with every derived shape constant. All fields
// except a, es and the literal_* ones derive from (a, es) through the angular eccentricity alpha, whatever
// the constructor was given; the literal_* field that is set keeps the shape value the figure was defined
// by, so that writers give it back as it was stated. Invariants: 0 < a < inf, 0 <= es < 1. Constructors
// validate and fail with kind IllegalArgValue (illegal value) or, for unknown names, kind InvalidEllipsoid.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/op_error.hpp"

namespace meridra::engine {

struct Ellipsoid {
  double a = 0;        // semi-major axis
  double b = 0;        // semi-minor axis, a cos(alpha)
  double ra = 0;       // 1/a
  double rb = 0;       // 1/b
  double alpha = 0;    // angular eccentricity, asin(sqrt(es))
  double e = 0;        // first eccentricity
  double es = 0;       // first eccentricity squared
  double e2 = 0;       // second eccentricity, tan(alpha)
  double e2s = 0;      // e2 squared
  double e3 = 0;       // third eccentricity, sin(alpha)/sqrt(2 - sin^2(alpha)); 0 for a sphere
  double e3s = 0;      // e3 squared
  double one_es = 0;   // 1 - es
  double rone_es = 0;  // 1/(1 - es)
  double f = 0;        // flattening, 1 - cos(alpha)
  double f2 = 0;       // second flattening, 1/cos(alpha) - 1
  double n = 0;        // third flattening, tan^2(alpha/2)
  double rf = 0;       // 1/f (+inf for a sphere)
  double rf2 = 0;      // 1/f2 (+inf for a sphere)
  double rn = 0;       // 1/n (+inf for a sphere)
  std::optional<double> literal_rf;  // the reciprocal flattening exactly as given to from_a_rf
  std::optional<double> literal_b;   // the semi-minor axis exactly as given to from_a_b (not a sphere)
  std::optional<double> literal_f;   // the flattening exactly as given to from_a_f

  // Each refuses with kind IllegalArgValue what makes no ellipsoid: a not finite and > 0, es outside [0, 1),
  // b not in (0, a], a flattening outside [0, 1) (so rf must exceed 1). A flattening of 2 is not taken
  // for the sphere that its 2f - f² = 0 would make.
  static OpResult<Ellipsoid> from_a_es(double a, double es);
  static OpResult<Ellipsoid> from_a_b(double a, double b);
  static OpResult<Ellipsoid> from_a_f(double a, double f);
  static OpResult<Ellipsoid> from_a_rf(double a, double rf);
  static OpResult<Ellipsoid> sphere(double r);
  // A row of the built-in table, by exact name (kind InvalidEllipsoid when unknown).
  static OpResult<Ellipsoid> named(std::string_view name);

  bool is_sphere() const noexcept { return es == 0; }
  // The reciprocal flattening of the figure as defined: +inf for a sphere; else a stated one as stated, the
  // inverse of a stated flattening, a / (a - b) of a stated semi-minor axis, or rf. Each is one rounding
  // away from the definition, where rf goes through the eccentricity and drifts in its last digits.
  double defining_rf() const noexcept;
  // The stated semi-minor axis, else b.
  double defining_b() const noexcept { return literal_b.value_or(b); }
  std::string fmt() const;
  bool operator==(const Ellipsoid&) const = default;
};

// One row of the built-in ellipsoid table.
struct EllipsoidDef {
  std::string_view name;
  std::string_view major;        // "a=..."
  std::string_view shape;        // "rf=..." or "b=..."
  std::string_view description;
};

// The 46 built-in ellipsoids in search order.
std::span<const EllipsoidDef> ellipsoid_table() noexcept;
const EllipsoidDef* ellipsoid_def_by_name(std::string_view name) noexcept;

}  // namespace meridra::engine
