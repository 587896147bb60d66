// Angle primitives of the geodesic solver, in degrees. They keep the exactness the solver relies on:
// multiples of 90 degrees give exact sines and cosines, longitude differences carry their rounding
// error, and small angles are snapped to a fixed grid so that nearly singular geodesics do not arise.
// Pure functions; safe from any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "common/saturating_cast.hpp"
#include "engine/core/angles.hpp"

namespace meridra::engine::geodesic {

// Square root of the smallest normal double: a floor for cosines at the poles.
inline constexpr double kTiny = 1.4916681462400413e-154;
inline constexpr double kTol0 = std::numeric_limits<double>::epsilon();
inline constexpr double kTol1 = 200 * kTol0;
inline constexpr double kTol2 = 1.4901161193847656e-08;  // sqrt(kTol0)
inline constexpr double kTolb = kTol0;
inline constexpr double kXthresh = 1000 * kTol2;
inline constexpr int kMaxit1 = 20;
inline constexpr int kMaxit2 = 83;

inline double sq(double x) { return x * x; }

// IEEE remainder of x by m (ties to the even quotient), in [-m/2, m/2]; NaN for non-finite x.
inline double ang_remainder(double x, double m) { return std::remainder(x, m); }

// x reduced to [-180, 180]; a result of +-180 keeps the sign of x.
inline double ang_normalize(double x) {
  double y = std::remainder(x, 360.0);
  return std::fabs(y) == 180 ? std::copysign(180.0, x) : y;
}

// Latitudes beyond the poles become NaN, so that they poison every result instead of wrapping.
inline double lat_fix(double x) { return std::fabs(x) > 90 ? std::numeric_limits<double>::quiet_NaN() : x; }

// Snaps |x| < 1/16 to the spacing of doubles near 1/16: a tiny non-zero angle (1e-30) would otherwise
// produce a nearly singular geodesic. The subtraction is the point; it must not be simplified.
inline double ang_round(double x) {
  const double z = 1.0 / 16;
  double y = std::fabs(x);
  double w = z - y;
  y = w > 0 ? z - w : y;
  return std::copysign(y, x);
}

// The quadrant count of x - r (a multiple of 90), modulo 4. NaN counts as 0; huge values saturate.
inline unsigned quadrant(double x, double r) {
  auto q = common::saturating_cast<std::int64_t>(std::round((x - r) / 90));
  return static_cast<unsigned>(static_cast<std::uint64_t>(q) & 3u);
}

inline std::pair<double, double> sincos_quadrant(double r, unsigned q, double x) {
  double s = std::sin(r * kDegToRad), c = std::cos(r * kDegToRad);
  double sinx, cosx;
  switch (q) {
    case 0: sinx = s; cosx = c; break;
    case 1: sinx = c; cosx = -s; break;
    case 2: sinx = -s; cosx = -c; break;
    default: sinx = -c; cosx = s; break;
  }
  cosx += 0.0;  // -0 becomes +0
  if (sinx == 0) sinx = std::copysign(sinx, x);
  return {sinx, cosx};
}

// Sine and cosine of x degrees, exact at multiples of 90.
inline std::pair<double, double> sincosd(double x) {
  double r = std::remainder(x, 90.0);
  return sincos_quadrant(r, quadrant(x, r), x);
}

// Sine and cosine of x + t degrees, t being the rounding error carried with x.
inline std::pair<double, double> sincosde(double x, double t) {
  double r = std::remainder(x, 90.0);
  unsigned q = quadrant(x, r);
  return sincos_quadrant(ang_round(r + t), q, x);
}

// atan2 in degrees; the library arctangent only ever sees arguments within 45 degrees of its axis, so
// that exact quadrant angles come out exact.
inline double atan2d(double y, double x) {
  if (std::fabs(y) > std::fabs(x)) {
    return !std::signbit(y) ? 90 - std::atan2(x, y) / kDegToRad : std::atan2(x, -y) / kDegToRad - 90;
  }
  return !std::signbit(x) ? std::atan2(y, x) / kDegToRad : std::copysign(180.0, y) - std::atan2(y, -x) / kDegToRad;
}

// Error-free sum: s + t equals u + v exactly. The operations must keep this order.
inline std::pair<double, double> sum_exact(double u, double v) {
  double s = u + v;
  double up = s - v;
  double vpp = s - up;
  up -= u;
  vpp -= v;
  double t = s != 0 ? 0.0 - (up + vpp) : s;
  return {s, t};
}

// y - x reduced to [-180, 180] with its rounding error; a difference of 0 or +-180 takes the sign of
// the direction from x to y.
inline std::pair<double, double> ang_diff(double x, double y) {
  auto [d, t] = sum_exact(std::remainder(-x, 360.0), std::remainder(y, 360.0));
  auto [d2, t2] = sum_exact(std::remainder(d, 360.0), t);
  if (d2 == 0 || std::fabs(d2) == 180) d2 = std::copysign(d2, t2 == 0 ? y - x : -t2);
  return {d2, t2};
}

// Scales a (sine, cosine) pair to unit length.
inline void norm2(double& s, double& c) {
  double r = std::hypot(s, c);
  s /= r;
  c /= r;
}

}  // namespace meridra::engine::geodesic
