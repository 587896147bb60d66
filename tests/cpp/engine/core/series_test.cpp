/*
 * Checks the functions for auxiliary latitudes, meridian distance, conformal and authalic
 * latitude, and the Gauss sphere, mainly on GRS80, with spheres and stronger flattenings as edge
 * cases. Forward functions feed their inverses, and separate routes to one value are compared.
 * Angles are in radians, and several functions take the sine and cosine from the caller along with
 * the latitude.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/ellipsoid.hpp"
#include "engine/core/series/aatrig.hpp"
#include "engine/core/series/authalic.hpp"
#include "engine/core/series/auxlat.hpp"
#include "engine/core/series/conformal.hpp"
#include "engine/core/series/gauss.hpp"
#include "engine/core/series/meridian.hpp"

namespace meridra::engine {
namespace {

// Initialised at namespace scope and dereferenced without a check, so GRS80 must be a name the
// table knows.
const Ellipsoid kGrs80 = *Ellipsoid::named("GRS80");

TEST(AuxLat, CoefficientPairsAndTruncation) {
  std::array<double, 6> out{};
  for (auto [from, to] : {std::pair{AuxLatitude::Geographic, AuxLatitude::Geographic},
                          std::pair{AuxLatitude::Geographic, AuxLatitude::Geocentric},
                          std::pair{AuxLatitude::Parametric, AuxLatitude::Conformal}}) {
    auto r = auxlat_coeffs(0.001, from, to, out, 6);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), OpErrorKind::IllegalArgValue);
  }
  // The nines are sentinels: with a count of 3 the fourth element must stay untouched.
  std::array<double, 6> three{9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(auxlat_coeffs(0.01, AuxLatitude::Geographic, AuxLatitude::Conformal, three, 3).ok());
  const double p1[] = {-2.0, 0.6666666666666666, 1.3333333333333333, -1.8222222222222222, 0.7111111111111111,
                      0.9824338624338624};
  // Horner's rule in n. The count of 3 limits how many coefficients are written, not the
  // polynomial behind each: the n^6 term of the first, about 1e-12 here, is far above the
  // tolerance and must be included.
  double horner = 0;
  for (int j = 5; j >= 0; --j) horner = horner * 0.01 + p1[j];
  EXPECT_NEAR(three[0], 0.01 * horner, 1e-17);
  EXPECT_EQ(three[3], 9);
  // Leading terms: F_1 = n^l P_1(0).
  ASSERT_TRUE(auxlat_coeffs(1e-3, AuxLatitude::Rectifying, AuxLatitude::Geographic, out, 6).ok());
  // The leading term is 3n/2; the next, 27n³/32 or about 8.4e-10, fits within the tolerance.
  EXPECT_NEAR(out[0], 1.5e-3, 1e-9);
  ASSERT_TRUE(auxlat_coeffs(0, AuxLatitude::Conformal, AuxLatitude::Rectifying, out, 6).ok());
  for (double c : out) EXPECT_EQ(c, 0);
}

TEST(Meridian, SeriesAgainstTheQuarterMeridianAndInverses) {
  // mlfn gives the distance for a semi-major axis of 1, so the checks below multiply by a to get
  // metres.
  EnFn en = *enfn(kGrs80.n);
  // GRS80 quarter meridian 10001965.7293 m.
  EXPECT_NEAR(kGrs80.a * mlfn(M_PI / 2, 1, 0, en), 10001965.7293, 1e-3);
  EXPECT_NEAR(kGrs80.a * mlfn(52 * M_PI / 180, std::sin(52 * M_PI / 180), std::cos(52 * M_PI / 180), en),
              5761038.2124665 / 0.9996, 1e-3);
  for (double phi : {-1.5, -0.7, 0.0, 0.3, 1.2}) {
    EXPECT_NEAR(inv_mlfn(mlfn(phi, std::sin(phi), std::cos(phi), en), en), phi, 1e-13);
  }
  // With n = 0 the distance is the latitude itself, and the comparisons are exact: no rounding may
  // creep in.
  EnFn zero = *enfn(0);
  EXPECT_EQ(rectifying_radius(0), 1);
  EXPECT_EQ(mlfn(0.7, std::sin(0.7), std::cos(0.7), zero), 0.7);
  EXPECT_EQ(inv_mlfn(0.7, zero), 0.7);

  Mdist m0 = mdist_ini(0);
  EXPECT_EQ(m0.b.size(), 1u);
  EXPECT_EQ(m0.E, 1);
  EXPECT_EQ(m0.b[0], 0);
  Mdist m = mdist_ini(kGrs80.es);
  double phi = 0.9;
  double d = mdist(phi, std::sin(phi), std::cos(phi), m);
  // The series in es and the one in n must agree; 1e-12 of the semi-major axis is some 6
  // micrometres.
  EXPECT_NEAR(d, mlfn(phi, std::sin(phi), std::cos(phi), en), 1e-12);
  EXPECT_NEAR(inv_mdist(d, m), phi, 1e-13);
}

TEST(Conformal, TsfnAndPhi2AreInverse) {
  double e = kGrs80.e;
  EXPECT_EQ(tsfn(0, 0, e), 1);
  EXPECT_EQ(phi2(1, e), 0);
  for (double phi : {-1.4, -0.5, 0.2, 0.9, 1.5}) {
    EXPECT_NEAR(phi2(tsfn(phi, std::sin(phi), e), e), phi, 1e-14);
  }
  EXPECT_EQ(sinhpsi2tanphi(INFINITY, e), INFINITY);
  EXPECT_EQ(sinhpsi2tanphi(-INFINITY, e), -INFINITY);
  EXPECT_EQ(sinhpsi2tanphi(0, e), 0);
}

// The inverse conformal latitude by series agrees with the Newton solution to a couple of units in
// the last place over every latitude, for the sphere, Earth ellipsoids and flattenings up to the
// series' limit; beyond it the Newton solution itself answers.
TEST(Conformal, SeriesInverseMatchesNewton) {
  struct Case { const char* what; double n; double tolerance; bool series; };
  // A tolerance of 0 demands the very same double as Newton, which holds for the sphere and for
  // the fallback. 4.5e-16 is about two units in the last place for angles between 1 and 2.
  const Case cases[] = {
      {"sphere", 0, 0, true},
      {"GRS80", kGrs80.n, 4.5e-16, true},
      {"n = 0.001", 0.001, 4.5e-16, true},
      {"n = 0.0024", 0.0024, 4.5e-16, true},
      {"n = 0.01 (Newton)", 0.01, 0, false},
  };
  for (const Case& c : cases) {
    // From third flattening to eccentricity: n = 0.001 gives f = 0.001998 and e = 0.06318.
    const double f = 2 * c.n / (1 + c.n);
    const double e = std::sqrt(f * (2 - f));
    const ConformalInverse inverse(e);
    EXPECT_EQ(inverse.uses_series(), c.series) << c.what;
    double worst = 0;
    // Steps of 0.0045 degrees from pole to pole. At the ends tan stays finite, because M_PI / 2 is
    // not exactly a right angle.
    for (int i = -20000; i <= 20000; ++i) {
      const double phi = i * (M_PI / 2) / 20000;
      const double taup = std::sinh(std::asinh(std::tan(phi)) - e * atanh_log1p(e * std::sin(phi)));
      const double newton = std::atan(sinhpsi2tanphi(taup, e));
      worst = std::fmax(worst, std::fabs(inverse.from_sinhpsi(taup) - newton));
      // The same point in the other variable, ts = exp(-psi) where taup = sinh(psi), so that both
      // entry points are held to one latitude.
      const double ts = std::exp(-std::asinh(taup));
      worst = std::fmax(worst, std::fabs(inverse.from_ts(ts) - phi2(ts, e)));
      ASSERT_NEAR(inverse.from_sinhpsi(taup), phi, 2e-15) << c.what << " phi " << phi;
    }
    EXPECT_LE(worst, c.tolerance) << c.what;
  }
  const ConformalInverse grs80(kGrs80.e);
  EXPECT_EQ(grs80.from_sinhpsi(0), 0);
  EXPECT_EQ(grs80.from_sinhpsi(INFINITY), M_PI / 2);
  EXPECT_EQ(grs80.from_sinhpsi(-INFINITY), -M_PI / 2);
  // In ts the north pole is 0 and the south pole infinity, the reverse of the order in sinh(psi).
  EXPECT_EQ(grs80.from_ts(0), M_PI / 2);
  EXPECT_EQ(grs80.from_ts(INFINITY), -M_PI / 2);
  EXPECT_TRUE(std::isnan(grs80.from_sinhpsi(NAN)));
}

TEST(Authalic, QAndLatitudes) {
  // An eccentricity this small takes the sphere's value, 2 sin(phi) = 1.
  EXPECT_EQ(qsfn(0.5, 1e-8, 1), 1.0);
  EXPECT_TRUE(std::isfinite(qsfn(1, 0.5, 0.75)));
  // Here e sin(phi) is 1, and -1 in the next check, where q has a pole; the result is positive
  // HUGE_VAL for either sign.
  EXPECT_EQ(qsfn(1, 1, 0), HUGE_VAL);
  EXPECT_EQ(qsfn(-0.5, 2, 0), HUGE_VAL);
  // f = 0.05 gives n = 0.0256, past the series limit of 0.01, so the round trip covers both
  // settings of series_valid.
  for (const Ellipsoid& el : {kGrs80, *Ellipsoid::from_a_f(1, 0.05)}) {
    Apa apa = *authalic_coeffs(el.n, el.e, el.es, el.one_es);
    EXPECT_EQ(apa.series_valid, std::fabs(el.n) < 0.01);
    double qp = qsfn(1, el.e, el.one_es);
    EXPECT_NEAR(authalic_lat(M_PI / 2, 1, 0, apa, qp), M_PI / 2, 1e-12);
    for (double phi : {-1.2, -0.4, 0.3, 1.0}) {
      double beta = authalic_lat(phi, std::sin(phi), std::cos(phi), apa, qp);
      EXPECT_NEAR(authalic_lat_inverse(beta, apa, qp), phi, 1e-12);
    }
  }
}

TEST(Gauss, RoundTripAndErrors) {
  GaussInit g = *gauss_ini(kGrs80.e, 0.8);
  for (double lam : {-0.2, 0.0, 0.3}) {
    for (double phi : {0.5, 0.8, 1.1}) {
      Coord2 s = gauss_forward({lam, phi}, g.gauss);
      Coord2 back = *gauss_inverse(s, g.gauss);
      EXPECT_NEAR(back.x, lam, 1e-14);
      EXPECT_NEAR(back.y, phi, 1e-14);
    }
  }
  // For a semi-major axis of 1 this is the geometric mean of the two principal radii of curvature
  // at latitude 0.8.
  EXPECT_NEAR(g.rc, std::sqrt(kGrs80.one_es) / (1 - kGrs80.es * std::sin(0.8) * std::sin(0.8)), 1e-15);
}

TEST(ClampedTrig, Ends) {
  EXPECT_EQ(aasin(1.0000001), M_PI / 2);
  EXPECT_EQ(aasin(-2), -M_PI / 2);
  EXPECT_EQ(aacos(-1.5), M_PI);
  EXPECT_EQ(aacos(1), 0);
  // Two negligible arguments give 0, where plain atan2 would give 3 pi/4; one zero alone, as
  // below, leaves the angle as it is.
  EXPECT_EQ(aatan2(1e-60, -1e-60), 0);
  EXPECT_EQ(aatan2(1, 0), M_PI / 2);
}

}  // namespace
}  // namespace meridra::engine
