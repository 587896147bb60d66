// The root of an increasing function on a bracket, to the last bit its own rounding allows: Newton steps
// kept inside the bracket that every evaluation narrows, and a bisection wherever a step would leave it or
// no slope is known. Near a multiple root, where Newton alone only crawls, the bracket still closes, so a
// fixed tolerance never decides where the answer stops. Pure; thread-safe.
#pragma once

#include <cmath>
#include <limits>

namespace meridra::projections {

// A function's value at a point and its slope there (0 or NaN when not known: the step then bisects).
struct ValueSlope {
  double value;
  double slope;
};

// requires: f increasing on [lo, hi] with f(lo) <= 0 <= f(hi), and lo <= x0 <= hi; f(x) gives ValueSlope.
// Returns an x where f is 0 or where Newton's step falls within the rounding of x, or a bracket end once no
// double lies between the two ends; a NaN value of f gives NaN. At most 200 evaluations.
template <class F>
double monotone_root(F f, double lo, double hi, double x0) {
  constexpr double kRounding = 4 * std::numeric_limits<double>::epsilon();
  double x = x0;
  for (int i = 0; i < 200; ++i) {
    ValueSlope v = f(x);
    if (v.value == 0) return x;
    if (std::isnan(v.value)) return v.value;
    (v.value < 0 ? lo : hi) = x;
    double step = v.value / v.slope;
    double next = x - step;
    // A step within the rounding of x: Newton has converged, and further steps only chase noise.
    if (next == x) return x;
    if (next > lo && next < hi) {
      if (std::fabs(step) <= kRounding * std::fabs(x)) return next;
    } else {
      next = lo + 0.5 * (hi - lo);
      if (!(next > lo && next < hi)) return x;
    }
    x = next;
  }
  return x;
}

}  // namespace meridra::projections
