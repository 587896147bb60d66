// An independent check of the solver: the distance and longitude integrals of a geodesic on the
// auxiliary sphere,
//   s / b = int sqrt(1 + k^2 sin^2 sigma) dsigma,
//   lambda = omega - f sin(alpha0) int (2 - f) / (1 + (1 - f) sqrt(1 + k^2 sin^2 sigma)) dsigma,
// evaluated by Simpson's rule in extended precision instead of by the solver's series. Lines, the direct
// problem and the inverse problem must all agree with them to nanometres on WGS84.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/geodesic/geodesic.hpp"
#include "engine/geodesic/geodesic_line.hpp"

namespace meridra::engine {
namespace {

constexpr long double kPiL = 3.141592653589793238462643383279502884L;
constexpr double kA = 6378137, kF = 1 / 298.257223563;

template <class F>
long double simpson(F f, long double lo, long double hi, int n = 20000) {
  long double h = (hi - lo) / n, sum = f(lo) + f(hi);
  for (int i = 1; i < n; ++i) sum += f(lo + i * h) * (i % 2 ? 4 : 2);
  return sum * h / 3;
}

struct Reference {
  double lat2, lon2, s12;  // degrees, degrees east of the start, metres
};

// The point reached from (lat1, 0) with azimuth azi1 (eastward, 0 < azi1 < 180) after an arc of sig12
// degrees (below 180) on the auxiliary sphere.
Reference reference(double lat1, double azi1, double sig12) {
  const long double f = kF, b = kA * (1 - f), ep2 = f * (2 - f) / ((1 - f) * (1 - f));
  long double phi1 = lat1 * kPiL / 180, alp1 = azi1 * kPiL / 180;
  long double bet1 = std::atan2((1 - f) * std::sin(phi1), std::cos(phi1));
  long double salp0 = std::sin(alp1) * std::cos(bet1);
  long double calp0 = std::hypot(std::cos(alp1), std::sin(alp1) * std::sin(bet1));
  long double sig1 = std::atan2(std::sin(bet1), std::cos(alp1) * std::cos(bet1));
  long double sig2 = sig1 + sig12 * kPiL / 180;
  long double k2 = ep2 * calp0 * calp0;
  auto dist = [&](long double s) { return std::sqrt(1 + k2 * std::sin(s) * std::sin(s)); };
  auto lon = [&](long double s) { return (2 - f) / (1 + (1 - f) * dist(s)); };
  long double s12 = b * simpson(dist, sig1, sig2);
  long double omg1 = std::atan2(salp0 * std::sin(sig1), std::cos(sig1));
  long double omg2 = std::atan2(salp0 * std::sin(sig2), std::cos(sig2));
  long double omg12 = std::atan2(std::sin(omg2 - omg1), std::cos(omg2 - omg1));
  if (omg12 < 0) omg12 += 2 * kPiL;
  long double lam12 = omg12 - f * salp0 * simpson(lon, sig1, sig2);
  long double sbet2 = calp0 * std::sin(sig2), cbet2 = std::hypot(salp0, calp0 * std::cos(sig2));
  long double phi2 = std::atan2(sbet2, (1 - f) * cbet2);
  return {static_cast<double>(phi2 * 180 / kPiL), static_cast<double>(lam12 * 180 / kPiL),
          static_cast<double>(s12)};
}

TEST(GeodesicQuadrature, LinesDirectAndInverseMatchTheIntegrals) {
  const Geodesic g(kA, kF);
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> ulat(-89, 89), uazi(1, 179), usig(1, 175);
  const double deg_m = kA * 3.141592653589793 / 180;  // metres per degree, for angle errors
  for (int i = 0; i < 40; ++i) {
    double lat1 = ulat(rng), azi1 = uazi(rng), sig12 = usig(rng);
    Reference ref = reference(lat1, azi1, sig12);
    SCOPED_TRACE(testing::Message() << lat1 << " " << azi1 << " " << sig12);
    // A line, by arc.
    GeodesicLine line = g.line(lat1, 0, azi1, geodesic_caps::kDirect);
    GeodesicPosition p = line.gen_position(geodesic_flags::kArcMode, sig12);
    EXPECT_NEAR(p.s12, ref.s12, 5e-9);
    EXPECT_NEAR(p.lat2 * deg_m, ref.lat2 * deg_m, 5e-9);
    EXPECT_NEAR(std::remainder(p.lon2 - ref.lon2, 360.0) * deg_m, 0, 5e-9);
    // The direct problem, by distance.
    GeodesicDirect d = g.direct(lat1, 0, azi1, ref.s12);
    EXPECT_NEAR(d.lat2 * deg_m, ref.lat2 * deg_m, 10e-9);
    EXPECT_NEAR(std::remainder(d.lon2 - ref.lon2, 360.0) * deg_m * std::cos(ref.lat2 / 57.29577951308232), 0, 10e-9);
    // The inverse problem, where the line is the shortest path (well short of the antipode).
    if (sig12 < 150) {
      GeodesicInverse r = g.inverse(lat1, 0, ref.lat2, ref.lon2);
      EXPECT_NEAR(r.s12, ref.s12, 15e-9);
      EXPECT_NEAR(r.azi1, azi1, 1e-11);
    }
  }
}

}  // namespace
}  // namespace meridra::engine
