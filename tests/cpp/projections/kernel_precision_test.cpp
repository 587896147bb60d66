// The vector kernels of the exact transverse Mercator lose nothing that matters to their elementary
// functions: over a UTM zone (and 3 degrees beyond each edge) the forward agrees with the same Krüger
// series summed in long double to a few units in the last place of a ten-million-metre northing (a unit
// is 1.9 nm there), and the inverse brings every point back within 1e-10 degree. The Mercator, Lambert
// conformal conic, stereographic and Lambert azimuthal equal-area kernels agree with their closed forms
// in long double to a few nanometres and bring their points back within 1e-10 degree too, and so does the
// double stereographic through the Gauss sphere, whose inverse also comes back from every latitude on
// ellipsoids up to an eccentricity of 0.1.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "compiler/compile.hpp"
#include "engine/core/coord_block.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {
namespace {

using engine::Coord4;

constexpr double kDeg = M_PI / 180;

// The same algorithm in long double: conformal latitude, the transverse sphere, the Krüger series.
struct Reference {
  const ExactTmerc& s;
  static long double sin_sum(long double zeta, const std::array<double, 6>& c) {
    long double sum = 0;
    for (int k = 0; k < 6; ++k) sum += c[static_cast<std::size_t>(k)] * std::sin(2.0L * (k + 1) * zeta);
    return sum;
  }
  // (easting, northing) on the unit ellipsoid before the frame: qn*Ce, qn*Cn + zb.
  std::pair<long double, long double> fwd(long double lam, long double phi) const {
    const long double chi = phi + sin_sum(phi, s.cbg);
    const long double cn = std::atan2(std::sin(chi), std::cos(chi) * std::cos(lam));
    const long double ce = std::atanh(std::sin(lam) * std::cos(chi));
    long double dn = 0, de = 0;
    for (int k = 0; k < 6; ++k) {
      const long double a = s.gtu[static_cast<std::size_t>(k)];
      const long double m = 2.0L * (k + 1);
      dn += a * std::sin(m * cn) * std::cosh(m * ce);
      de += a * std::cos(m * cn) * std::sinh(m * ce);
    }
    return {s.qn * (ce + de), s.qn * (cn + dn) + s.zb};
  }
};

TEST(TmercKernels, WithinAFewUnitsInTheLastPlaceOfALongDoubleSumOverTheZone) {
  auto tm = ExactTmerc::create(*engine::Ellipsoid::named("GRS80"), 0, 0.9996);
  ASSERT_TRUE(tm.ok());
  const Reference ref{*tm};
  const double a = 6378137.0;
  double worst_m = 0;
  for (double dlon = -6; dlon <= 6; dlon += 0.25) {
    for (double lat = -80; lat <= 84; lat += 0.5) {
      auto r = tm->fwd({dlon * kDeg, lat * kDeg});
      ASSERT_TRUE(r.ok());
      auto [e, n] = ref.fwd(dlon * kDeg, lat * kDeg);
      worst_m = std::fmax(worst_m, a * static_cast<double>(std::fabs(r->x - e)));
      worst_m = std::fmax(worst_m, a * static_cast<double>(std::fabs(r->y - n)));
    }
  }
  EXPECT_LT(worst_m, 5e-9);
}

// The batch road's inverse of the planar points x, y brings back the geographic points `in` within
// 1e-10 degree, without an error; with `per_cos_lat` the longitude within 1e-10 degree / cos(latitude)
// (a given distance near a pole is a wider angle of longitude).
void expect_block_inverse_returns(const engine::Pj& pj, std::vector<double> x, std::vector<double> y,
                                  const std::vector<Coord4>& in, bool per_cos_lat = false) {
  std::vector<double> z(in.size()), t(in.size());
  std::vector<engine::PointState> state(in.size(), engine::PointState::Active);
  std::vector<std::pair<std::size_t, engine::OpError>> errors;
  engine::CoordBlock b{x.data(), y.data(), z.data(), t.data(), state.data(), in.size(), 0, &errors};
  pj.apply_inv_block(b);
  ASSERT_TRUE(errors.empty());
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_NEAR(x[i] / kDeg, in[i].x / kDeg, per_cos_lat ? 1e-10 / std::cos(in[i].y) : 1e-10);
    EXPECT_NEAR(y[i] / kDeg, in[i].y / kDeg, 1e-10);
  }
}

TEST(TmercKernels, UtmRoundTripsOnBothRoadsWithin1e10Degree) {
  auto pj = engine::operation_from_proj_string("+proj=utm +zone=32 +ellps=GRS80");
  ASSERT_TRUE(pj.ok());
  std::vector<double> x, y;
  std::vector<Coord4> in;
  for (double lon = 3; lon <= 15; lon += 0.37) {
    for (double lat = -80; lat <= 84; lat += 0.83) in.push_back(Coord4{lon * kDeg, lat * kDeg, 0, 0});
  }
  for (const Coord4& c : in) {
    auto f = pj->apply_fwd(c);
    ASSERT_TRUE(f.ok());
    x.push_back(f->x), y.push_back(f->y);
  }
  expect_block_inverse_returns(*pj, std::move(x), std::move(y), in);
}

// A projection over a grid of points in degrees, and its closed form in long double giving metres.
struct ClosedFormCase {
  std::string text;
  double lon_lo, lon_hi, lat_lo, lat_hi;
  std::function<std::pair<long double, long double>(long double lam, long double phi)> metres;
};

// The forward of every grid point agrees with the closed form within 1e-8 m, and the inverse brings it
// back within 1e-10 degree, point by point and on the batch road.
void expect_closed_form_and_round_trips(const ClosedFormCase& k) {
  SCOPED_TRACE(k.text);
  auto pj = engine::operation_from_proj_string(k.text);
  ASSERT_TRUE(pj.ok());
  std::vector<Coord4> in;
  for (double lon = k.lon_lo; lon <= k.lon_hi; lon += (k.lon_hi - k.lon_lo) / 37) {
    for (double lat = k.lat_lo; lat <= k.lat_hi; lat += (k.lat_hi - k.lat_lo) / 53) {
      in.push_back(Coord4{lon * kDeg, lat * kDeg, 0, 0});
    }
  }
  std::vector<double> x, y;
  double worst_m = 0;
  for (const Coord4& p : in) {
    auto f = pj->apply_fwd(p);
    ASSERT_TRUE(f.ok());
    const auto [want_x, want_y] = k.metres(p.x, p.y);
    worst_m = std::fmax(worst_m, static_cast<double>(std::fabs(f->x - want_x)));
    worst_m = std::fmax(worst_m, static_cast<double>(std::fabs(f->y - want_y)));
    x.push_back(f->x), y.push_back(f->y);
    auto back = pj->apply_inv(*f);
    ASSERT_TRUE(back.ok());
    EXPECT_NEAR(back->x / kDeg, p.x / kDeg, 1e-10);
    EXPECT_NEAR(back->y / kDeg, p.y / kDeg, 1e-10);
  }
  EXPECT_LT(worst_m, 1e-8);
  expect_block_inverse_returns(*pj, std::move(x), std::move(y), in);
}

// The isometric latitude asinh(tan phi) - e atanh(e sin phi) in long double.
long double isometric(long double phi, long double e) {
  return std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi));
}

TEST(ConformalKernels, MercatorLambertConicAndPolarStereographicMatchTheirClosedFormsAndRoundTrip) {
  const double a = 6378137.0;
  const long double es = 0.00669438002290L, e = std::sqrt(es);
  // The cone of two standard parallels, in long double as the set-up computes it.
  const long double p1 = 33 * kDeg, p2 = 45 * kDeg, p0 = 39 * kDeg;
  auto m = [&](long double p) { return std::cos(p) / std::sqrt(1 - es * std::sin(p) * std::sin(p)); };
  const long double n = std::log(m(p1) / m(p2)) / (isometric(p2, e) - isometric(p1, e));
  const long double c = m(p1) * std::exp(n * isometric(p1, e)) / n;
  const long double rho0 = c * std::exp(-n * isometric(p0, e));
  // The polar stereographic's radius akm1 exp(-psi), true to scale at 70 degrees.
  const long double ts = 70 * kDeg;
  const long double akm1 = m(ts) * std::exp(isometric(ts, e));
  const ClosedFormCase cases[] = {
      {"+proj=merc +ellps=GRS80", -179.5, 179.5, -85, 85,
       [&](long double lam, long double phi) { return std::pair{a * lam, a * isometric(phi, e)}; }},
      {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=GRS80", -140, -50, 10, 80,
       [&](long double lam, long double phi) {
         const long double rho = c * std::exp(-n * isometric(phi, e));
         const long double t = n * (lam + 96 * kDeg);
         return std::pair{a * rho * std::sin(t), a * (rho0 - rho * std::cos(t))};
       }},
      {"+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +ellps=GRS80", -179.5, 179.5, 30, 89.9,
       [&](long double lam, long double phi) {
         const long double rho = akm1 * std::exp(-isometric(phi, e));
         const long double t = lam + 45 * kDeg;
         return std::pair{a * rho * std::sin(t), -a * rho * std::cos(t)};
       }},
  };
  for (const ClosedFormCase& k : cases) expect_closed_form_and_round_trips(k);
}

// The authalic q of a geographic latitude in long double: (1 - e^2) (sin / (1 - e^2 sin^2) + atanh(e sin) / e).
long double qsfn_long(long double phi, long double e) {
  const long double s = std::sin(phi), es = e * e;
  return (1 - es) * (s / (1 - es * s * s) + std::atanh(e * s) / e);
}

// The Lambert azimuthal equal-area kernels agree with the closed form through q in long double to a few
// nanometres in every aspect on the ellipsoid and on the sphere, and bring their points back within
// 1e-10 degree on both roads.
TEST(LambertAzimuthalKernels, MatchTheClosedFormThroughQAndRoundTrip) {
  const double a = 6378137.0, r = 6371000.0;
  const long double es = 0.00669438002290L, e = std::sqrt(es);
  const long double qp = qsfn_long(M_PIl / 2, e), rq = std::sqrt(qp / 2);
  auto beta = [&](long double phi) { return std::asin(qsfn_long(phi, e) / qp); };
  // The oblique aspect about 52 degrees north, 10 east: D = m(phi1) / (Rq cos beta1).
  const long double p1 = 52 * kDeg, b1 = beta(p1);
  const long double d1 = std::cos(p1) / std::sqrt(1 - es * std::sin(p1) * std::sin(p1)) / (rq * std::cos(b1));
  // The azimuthal step from the (authalic) latitude b: radius sqrt(2 / (1 + cos of the distance)).
  auto oblique = [&](long double lam, long double b, long double sin1, long double cos1, long double dd,
                     long double radius, long double scale) {
    const long double f = radius * std::sqrt(2 / (1 + sin1 * std::sin(b) + cos1 * std::cos(b) * std::cos(lam)));
    return std::pair{scale * f * dd * std::cos(b) * std::sin(lam),
                     scale * f / dd * (cos1 * std::sin(b) - sin1 * std::cos(b) * std::cos(lam))};
  };
  const long double s40 = std::sin(40 * kDeg), c40 = std::cos(40 * kDeg);
  const ClosedFormCase cases[] = {
      {"+proj=laea +lat_0=52 +lon_0=10 +ellps=GRS80", -30, 50, 25, 75,
       [&](long double lam, long double phi) {
         return oblique(lam - 10 * kDeg, beta(phi), std::sin(b1), std::cos(b1), d1, rq, a);
       }},
      {"+proj=laea +ellps=GRS80", -80, 80, -80, 80,
       [&](long double lam, long double phi) { return oblique(lam, beta(phi), 0, 1, 1 / rq, rq, a); }},
      {"+proj=laea +lat_0=90 +ellps=GRS80", -179.5, 179.5, 0, 89.9,
       [&](long double lam, long double phi) {
         const long double rho = std::sqrt(qp - qsfn_long(phi, e));
         return std::pair{a * rho * std::sin(lam), -a * rho * std::cos(lam)};
       }},
      {"+proj=laea +lat_0=-90 +ellps=GRS80", -179.5, 179.5, -89.9, 0,
       [&](long double lam, long double phi) {
         const long double rho = std::sqrt(qp + qsfn_long(phi, e));
         return std::pair{a * rho * std::sin(lam), a * rho * std::cos(lam)};
       }},
      {"+proj=laea +lat_0=40 +R=6371000", -100, 100, -40, 89,
       [&](long double lam, long double phi) { return oblique(lam, phi, s40, c40, 1, 1, r); }},
      {"+proj=laea +lat_0=90 +R=6371000", -179.5, 179.5, -60, 89.9,
       [&](long double lam, long double phi) {
         const long double rho = 2 * std::sin(M_PIl / 4 - phi / 2);
         return std::pair{r * rho * std::sin(lam), -r * rho * std::cos(lam)};
       }},
  };
  for (const ClosedFormCase& k : cases) expect_closed_form_and_round_trips(k);
}

// The conformal latitude in long double: 2 atan(tan(pi/4 + phi/2) ((1 - e sin) / (1 + e sin))^(e/2)) - pi/2.
long double conformal_long(long double phi, long double e) {
  const long double s = e * std::sin(phi);
  return 2 * std::atan(std::tan(M_PIl / 4 + phi / 2) * std::pow((1 - s) / (1 + s), e / 2)) - M_PIl / 2;
}

// The stereographic's oblique and equatorial aspects on the ellipsoid (the conformal sphere) and its
// aspects on the sphere agree with their closed forms in long double to a few nanometres and bring their
// points back within 1e-10 degree on both roads.
TEST(StereographicKernels, ObliqueEquatorialAndSphereMatchTheirClosedFormsAndRoundTrip) {
  const double a = 6378137.0, r = 6371000.0;
  const long double es = 0.00669438002290L, e = std::sqrt(es);
  // The conformal sphere about phi1 at scale k0: akm1 = 2 k0 m(phi1), and the radius 1 + cos of the
  // distance on that sphere (times cos chi1).
  auto conformal_sphere = [&](long double phi1, long double k0) {
    const long double chi1 = conformal_long(phi1, e);
    const long double akm1 = 2 * k0 * std::cos(phi1) / std::sqrt(1 - es * std::sin(phi1) * std::sin(phi1));
    return [=](long double lam, long double phi) {
      const long double chi = conformal_long(phi, e);
      const long double d = std::cos(chi1) * (1 + std::sin(chi1) * std::sin(chi) +
                                              std::cos(chi1) * std::cos(chi) * std::cos(lam));
      const long double f = akm1 / d;
      return std::pair{a * f * std::cos(chi) * std::sin(lam),
                       a * f * (std::cos(chi1) * std::sin(chi) - std::sin(chi1) * std::cos(chi) * std::cos(lam))};
    };
  };
  auto sphere = [&](long double phi1) {
    return [=](long double lam, long double phi) {
      const long double f = 2 / (1 + std::sin(phi1) * std::sin(phi) + std::cos(phi1) * std::cos(phi) * std::cos(lam));
      return std::pair{r * f * std::cos(phi) * std::sin(lam),
                       r * f * (std::cos(phi1) * std::sin(phi) - std::sin(phi1) * std::cos(phi) * std::cos(lam))};
    };
  };
  const auto oblique = conformal_sphere(52 * kDeg, 0.9999L);
  const ClosedFormCase cases[] = {
      {"+proj=stere +lat_0=52 +lon_0=10 +k_0=0.9999 +ellps=GRS80", -30, 50, 25, 75,
       [&](long double lam, long double phi) { return oblique(lam - 10 * kDeg, phi); }},
      {"+proj=stere +ellps=GRS80", -80, 80, -80, 80, conformal_sphere(0, 1)},
      {"+proj=stere +lat_0=40 +R=6371000", -100, 100, -40, 89, sphere(40 * kDeg)},
      {"+proj=stere +R=6371000", -80, 80, -80, 80, sphere(0)},
      {"+proj=stere +lat_0=-90 +R=6371000", -179.5, 179.5, -89.9, 0,
       [&](long double lam, long double phi) {
         const long double t = 2 * std::tan(M_PIl / 4 + phi / 2);
         return std::pair{r * t * std::sin(lam), r * t * std::cos(lam)};
       }},
  };
  for (const ClosedFormCase& k : cases) expect_closed_form_and_round_trips(k);
}

// The double stereographic in long double: the Gauss sphere about phi0 (its constants c, k, the conformal
// latitude chi0 of the origin and the radius factor rc as the set-up defines them), then the
// stereographic on it at scale k0, in metres from the false origin.
std::function<std::pair<long double, long double>(long double, long double)> double_stereographic(
    long double a, long double es, long double phi0, long double lam0, long double k0, long double x0, long double y0) {
  const long double e = std::sqrt(es);
  const long double sp = std::sin(phi0), cp = std::cos(phi0);
  const long double c = std::sqrt(1 + es * cp * cp * cp * cp / (1 - es));
  const long double chi0 = std::asin(sp / c);
  auto srat = [=](long double phi) {
    const long double s = e * std::sin(phi);
    return std::pow((1 - s) / (1 + s), c * e / 2);
  };
  const long double k = std::tan(chi0 / 2 + M_PIl / 4) / (srat(phi0) * std::pow(std::tan(phi0 / 2 + M_PIl / 4), c));
  const long double r2 = 2 * std::sqrt(1 - es) / (1 - es * sp * sp);
  return [=](long double lam, long double phi) {
    const long double chi = 2 * std::atan(k * std::pow(std::tan(phi / 2 + M_PIl / 4), c) * srat(phi)) - M_PIl / 2;
    const long double l = c * (lam - lam0);
    const long double d = 1 + std::sin(chi0) * std::sin(chi) + std::cos(chi0) * std::cos(chi) * std::cos(l);
    const long double f = a * k0 * r2 / d;
    return std::pair{x0 + f * std::cos(chi) * std::sin(l),
                     y0 + f * (std::cos(chi0) * std::sin(chi) - std::sin(chi0) * std::cos(chi) * std::cos(l))};
  };
}

// The double stereographic's kernels agree with the Gauss sphere and the stereographic in long double to
// a few nanometres and bring their points back within 1e-10 degree on both roads: a Dutch set-up on
// Bessel's ellipsoid, a southern one on GRS80 and the sphere.
TEST(DoubleStereographicKernels, MatchTheGaussSphereClosedFormAndRoundTrip) {
  const long double bessel_a = 6377397.155L, bessel_f = 1 / 299.1528128L;
  const long double grs80_es = 0.00669438002290L;
  const ClosedFormCase cases[] = {
      {"+proj=sterea +lat_0=52.156 +lon_0=5.387 +k=0.9999079 +x_0=155000 +y_0=463000 +ellps=bessel", -10, 20, 40, 65,
       double_stereographic(bessel_a, bessel_f * (2 - bessel_f), 52.156L * kDeg, 5.387L * kDeg, 0.9999079L, 155000,
                            463000)},
      {"+proj=sterea +lat_0=-33 +lon_0=25 +k=0.9999 +ellps=GRS80", 5, 45, -55, -10,
       double_stereographic(6378137.0L, grs80_es, -33 * kDeg, 25 * kDeg, 0.9999L, 0, 0)},
      {"+proj=sterea +lat_0=40 +R=6371000", -100, 100, -40, 89,
       double_stereographic(6371000.0L, 0, 40 * kDeg, 0, 1, 0, 0)},
  };
  for (const ClosedFormCase& k : cases) expect_closed_form_and_round_trips(k);
}

// The double stereographic's inverse comes back from every latitude to within 1e-10 degree of the
// point, near both poles and near the antipode of the origin too, on both roads: the conformal series on
// the kernel road serve ellipsoids up to an eccentricity of about 0.1 (a flattening of 1/201); flatter
// ones (1/150) keep the Gauss inverse's iteration, in blocks too. The longitudes stay within 178 degrees
// of the origin's: the sphere's longitude is c > 1 times the ellipsoid's, and beyond 180 / c it comes
// round to the other side of the sphere.
TEST(DoubleStereographicKernels, RoundTripFromEveryLatitudeUpToEccentricity0_1) {
  const std::pair<const char*, double> cases[] = {
      {"+proj=sterea +lat_0=52.156 +lon_0=5.387 +k=0.9999079 +ellps=bessel", 5.387},
      {"+proj=sterea +lat_0=-71 +lon_0=-60 +a=6378137 +rf=201", -60},
      {"+proj=sterea +lat_0=12 +lon_0=100 +a=6378137 +rf=201", 100},
      {"+proj=sterea +lat_0=30 +a=6378137 +rf=150", 0},
  };
  for (const auto& [text, lon0] : cases) {
    SCOPED_TRACE(text);
    auto pj = engine::operation_from_proj_string(text);
    ASSERT_TRUE(pj.ok());
    std::vector<Coord4> in;
    std::vector<double> x, y;
    for (double dlon = -178; dlon <= 178; dlon += 7.1) {
      const double lon = std::remainder(lon0 + dlon, 360.0) * kDeg;
      for (double lat = -89.99; lat <= 90; lat += 1.37) in.push_back(Coord4{lon, lat * kDeg, 0, 0});
      in.push_back(Coord4{lon, 89.9999 * kDeg, 0, 0});
    }
    for (const Coord4& p : in) {
      auto f = pj->apply_fwd(p);
      ASSERT_TRUE(f.ok());
      x.push_back(f->x), y.push_back(f->y);
      auto back = pj->apply_inv(*f);
      ASSERT_TRUE(back.ok());
      EXPECT_NEAR(back->x / kDeg, p.x / kDeg, 1e-10 / std::cos(p.y)) << p.x / kDeg << " " << p.y / kDeg;
      EXPECT_NEAR(back->y / kDeg, p.y / kDeg, 1e-10) << p.x / kDeg << " " << p.y / kDeg;
    }
    expect_block_inverse_returns(*pj, std::move(x), std::move(y), in, true);
  }
}

}  // namespace
}  // namespace meridra::projections
