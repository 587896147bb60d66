// What every projection state of this folder builds on: the engine records it reads and returns, the
// latitude and series functions, the construction frame, and the shared constants and error shortcuts.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/debug_text.hpp"
#include "engine/core/dual.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/param_list.hpp"
#include "engine/core/series/aatrig.hpp"
#include "engine/core/series/authalic.hpp"
#include "engine/core/series/conformal.hpp"
#include "engine/core/series/gauss.hpp"
#include "engine/core/series/meridian.hpp"
#include "projections/dual_refine.hpp"
#include "projections/frame.hpp"

namespace meridra::projections {

using engine::AdProjection;
using engine::Dual;
using engine::DualPair;

// A planar or geographic pair: (x, y) or (lam, phi) in radians.
using Xy = engine::Coord2;
using DualXy = DualPair;

using engine::kPi;
using engine::kTwoPi;
using engine::kHalfPi;
using engine::kQuarterPi;

using engine::illegal_value;
using engine::op_error;
// A point outside the projection's domain (kind OutsideProjectionDomain).
inline common::Err<engine::OpError> outside_domain() { return op_error(engine::OpErrorKind::OutsideProjectionDomain); }
// A required parameter that is absent (kind MissingParam).
inline common::Err<engine::OpError> missing_param() { return op_error(engine::OpErrorKind::MissingParam); }
// An iteration that did not converge (kind NoConvergence).
inline common::Err<engine::OpError> no_convergence() { return op_error(engine::OpErrorKind::NoConvergence); }
// A dual form the state does not have (kind NotSupported).
inline common::Err<engine::OpError> not_supported() { return op_error(engine::OpErrorKind::NotSupported); }

// An arc sine that takes arguments up to `limit` in magnitude (a rounding tolerance beyond 1) as +-1,
// and fails with kind OutsideProjectionDomain farther out.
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
