// The bracketed Newton solver of the projections: it reaches a multiple root to the double's last bits
// where Newton alone crawls, bisects where no slope is given, and passes a NaN through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "projections/monotone_root.hpp"

namespace meridra::projections::testing {
namespace {

TEST(MonotoneRoot, TripleRootAndBisection) {
  int calls = 0;
  // (x - 0.3)^3 has a triple root: Newton's steps only shrink by a third, and the bracket closes on it.
  auto cubic = [&](double x) {
    ++calls;
    double d = x - 0.3;
    return ValueSlope{d * d * d, 3 * d * d};
  };
  double r = monotone_root(cubic, 0.0, 2.0, 1.7);
  EXPECT_NEAR(r, 0.3, 1e-15);
  EXPECT_LE(calls, 200);

  // A simple root: quadratic convergence to the last bit.
  calls = 0;
  double s = monotone_root([&](double x) { ++calls; return ValueSlope{x * x - 2, 2 * x}; }, 0.0, 2.0, 1.0);
  EXPECT_NEAR(s, std::sqrt(2.0), 4e-16);
  EXPECT_LE(calls, 10);

  // Without a slope it bisects down to adjacent doubles.
  double b = monotone_root([](double x) { return ValueSlope{x - std::cos(x), std::nan("")}; }, 0.0, 1.0, 0.5);
  EXPECT_NEAR(b, 0.7390851332151607, 2e-16);

  EXPECT_TRUE(std::isnan(monotone_root([](double) { return ValueSlope{std::nan(""), 1}; }, 0.0, 1.0, 0.5)));
  // The root at an end of the bracket.
  EXPECT_EQ(monotone_root([](double x) { return ValueSlope{x, 1}; }, 0.0, 1.0, 0.0), 0.0);
}

}  // namespace
}  // namespace meridra::projections::testing
