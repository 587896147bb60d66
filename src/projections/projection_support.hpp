// What every projection state of this folder builds on: the engine records it reads and returns, the
// latitude and series functions, the construction frame, and the shared constants and error shortcuts.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "engine/contexts.hpp"
#include "engine/coord.hpp"
#include "engine/debug_text.hpp"
#include "engine/ellipsoid.hpp"
#include "engine/op_error.hpp"
#include "engine/operation_setup.hpp"
#include "engine/param_list.hpp"
#include "engine/series/aatrig.hpp"
#include "engine/series/authalic.hpp"
#include "engine/series/conformal.hpp"
#include "engine/series/gauss.hpp"
#include "engine/series/meridian.hpp"
#include "projections/dual.hpp"
#include "projections/dual_refine.hpp"
#include "projections/frame.hpp"

namespace meridra::projections {

// A planar or geographic pair: (x, y) or (lam, phi) in radians.
using Xy = engine::Coord2;
using DualXy = DualPair;

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kQuarterPi = 0.7853981633974483;

inline common::Err<engine::OpError> op_error(engine::OpErrorKind kind) { return common::Err{engine::OpError(kind)}; }
// A point outside the projection's domain (kind 9).
inline common::Err<engine::OpError> outside_domain() { return op_error(engine::OpErrorKind::OutsideProjectionDomain); }
// A required parameter that is absent (kind 2).
inline common::Err<engine::OpError> missing_param() { return op_error(engine::OpErrorKind::MissingParam); }
// An illegal parameter value at construction (kind 3).
inline common::Err<engine::OpError> illegal_value() { return op_error(engine::OpErrorKind::IllegalArgValue); }
// An iteration that did not converge (kind 13).
inline common::Err<engine::OpError> no_convergence() { return op_error(engine::OpErrorKind::NoConvergence); }
// A dual form the state does not have (kind 18).
inline common::Err<engine::OpError> not_supported() { return op_error(engine::OpErrorKind::NotSupported); }

// An arc sine that takes arguments up to `limit` in magnitude (a rounding tolerance beyond 1) as +-1,
// and fails with kind 9 farther out.
inline engine::OpResult<double> asin_within(double v, double limit) {
  if (std::fabs(v) > 1) {
    if (std::fabs(v) > limit) return outside_domain();
    return v > 0 ? kHalfPi : -kHalfPi;
  }
  return std::asin(v);
}

// The value of a plain number or of a Dual, for the tests that formulas make on values only.
inline double value_of(double v) { return v; }
inline double value_of(const Dual& v) { return v.v; }

// Debug text of an optional record: "None" or "Some(...)".
template <class T>
std::string optional_text(const std::optional<T>& v) {
  return v ? "Some(" + v->fmt() + ")" : std::string("None");
}

}  // namespace meridra::projections
