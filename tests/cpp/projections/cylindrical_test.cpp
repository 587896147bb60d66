// Mercator family, equidistant and equal-area cylindricals, Cassini, oblique Mercator, Swiss oblique
// Mercator and Laborde: construction rules, special points and domain failures.
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/angles.hpp"
#include "projection_harness.hpp"
#include "projections/cass.hpp"
#include "projections/eqc.hpp"
#include "projections/merc.hpp"
#include "projections/omerc.hpp"
#include "projections/somerc.hpp"

namespace meridra::projections::testing {
namespace {

using engine::kHalfPi;
using engine::kPi;

TEST(CylindricalConstruction, AcceptedAndRefusedParameters) {
  const KindCase cases[] = {
      {"+proj=merc +lat_ts=89.999999 +ellps=GRS80", -1},
      {"+proj=merc +lat_ts=90 +ellps=GRS80", 3},
      {"+proj=merc +lat_ts=-90 +R=1", 3},
      {"+proj=eqc +lat_ts=90 +R=1", -1},  // cos(90 degrees) is still positive in floating point
      {"+proj=eqc +lat_ts=91 +R=1", 3},
      {"+proj=cea +lat_ts=90 +ellps=GRS80", -1},
      {"+proj=cea +lat_ts=91 +ellps=GRS80", 3},
      {"+proj=omerc +lat_1=45 +lat_2=45 +lon_2=10 +lat_0=40 +ellps=GRS80", 0},
      {"+proj=omerc +lat_1=0 +lat_2=45 +lon_2=10 +lat_0=40 +ellps=GRS80", 0},
      {"+proj=omerc +lat_1=30 +lat_2=45 +lon_2=10 +lat_0=90 +ellps=GRS80", 0},
      {"+proj=omerc +lat_1=95 +lat_2=45 +lat_0=40 +ellps=GRS80", 0},
      {"+proj=omerc +alpha=abc +lat_0=40 +ellps=GRS80", 0},
      {"+proj=omerc +gamma +lat_0=40 +ellps=GRS80", 0},
      {"+proj=omerc +alpha=30 +lat_0=90 +ellps=GRS80", 0},
      {"+proj=omerc +gamma=89 +lat_0=80 +ellps=GRS80", 0},  // |D sin gamma| > 1
      {"+proj=labrd +ellps=intl", 3},
      {"+proj=labrd +lat_0=-18.9 +ellps=intl", -1},
  };
  for (const KindCase& c : cases) EXPECT_EQ(build_error_kind(c.text), c.kind) << c.text;
}

TEST(Mercator, ScaleFromTrueScaleLatitudeOrCommonFactor) {
  struct Case {
    const char* text;
    double k0;
    bool spherical;
  };
  const Case cases[] = {
      {"+proj=merc +lat_ts +k_0=2 +R=1", 1.0, true},  // a bare lat_ts reads as 0 and ignores k_0
      {"+proj=merc +lat_ts=60 +R=1", 0.5000000000000001, true},
      {"+proj=merc +k_0=0.75 +R=1", 0.75, true},
      {"+proj=merc +lat_ts=60 +k_0=2 +ellps=WGS84",
       std::cos(60 * kDegToRad) / std::sqrt(1 - 0.0066943799901413165 * 0.75), false},
  };
  for (const Case& c : cases) {
    auto p = make(c.text);
    ASSERT_TRUE(p);
    const Merc* m = p->state<Merc>();
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->k0, c.k0, 1e-15) << c.text;
    EXPECT_EQ(m->spherical, c.spherical) << c.text;
  }
}

TEST(Mercator, PolesAreOutsideTheDomain) {
  // tan(pi/2) in floating point is finite, and the northing came out as 38 radii instead of an error.
  for (const char* text : {"+proj=merc +R=1", "+proj=merc +ellps=WGS84", "+proj=merc +lat_ts=45 +ellps=GRS80"}) {
    auto p = make(text);
    ASSERT_TRUE(p) << text;
    for (double phi : {kHalfPi, -kHalfPi, kHalfPi - 1e-11}) EXPECT_EQ(error_kind(p->fwd(0.3, phi)), 9) << text;
    // Close to the pole but on the map: the sphere's northing is asinh(tan(phi)).
    auto near = p->fwd(0, 89.999 * kDegToRad);
    ASSERT_TRUE(near.ok()) << text;
    EXPECT_GT(near->y, 5) << text;
  }
  auto sphere = make("+proj=merc +R=1");
  EXPECT_NEAR(sphere->fwd(0, 89.999 * kDegToRad)->y, std::asinh(std::tan(89.999 * kDegToRad)), 1e-9);
}

TEST(Mercator, WebMercatorMapsUpToThePoles) {
  // EPSG's extent of 85.06 degrees is where the square web map is cut, not where the method ends: beyond it
  // the northing asinh(tan(phi)) is finite and came out as an error. The poles alone have no northing.
  auto web = make("+proj=webmerc +R=1");
  const double edge = std::atan(std::sinh(kPi));
  for (double deg : {0.0, 45.0, 85.06, -85.0601, 86.0, 89.0, -89.999999, 90.0 - 1e-8}) {
    const double phi = deg * kDegToRad;
    auto r = web->fwd(0.2, phi);
    ASSERT_TRUE(r.ok()) << deg;
    EXPECT_DOUBLE_EQ(r->x, 0.2) << deg;
    // Near a pole both forms lose the digits that the latitude's distance to the pole lacks.
    const double tolerance = 1e-14 + 4e-16 / (kHalfPi - std::fabs(phi));
    EXPECT_NEAR(r->y, std::log(std::tan(kPi / 4 + phi / 2)), tolerance) << deg;
    auto back = web->inv(r->x, r->y);
    ASSERT_TRUE(back.ok()) << deg;
    EXPECT_NEAR(back->y, phi, 1e-15) << deg;
  }
  EXPECT_NEAR(web->fwd(1, edge)->y, kPi, 1e-14);  // the square's edge: the northing is half the equator
  for (double phi : {kHalfPi, -kHalfPi, kHalfPi - 1e-11}) EXPECT_EQ(error_kind(web->fwd(0.2, phi)), 9) << phi;
  // The inverse maps every northing, however far north: a latitude within the poles.
  for (double y : {3.2, -50.0, 1e300}) {
    auto r = web->inv(0.1, y);
    ASSERT_TRUE(r.ok()) << y;
    EXPECT_NEAR(r->y, std::atan(std::sinh(y)), 1e-15) << y;
  }
}

TEST(Mercator, WebAndToblerVariants) {
  // Web Mercator keeps unit scale and spherical formulas on a flattened ellipsoid.
  auto web = make("+proj=webmerc +k_0=2 +ellps=WGS84");
  auto r = web->fwd(0.3, 0.5);
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ(r->x, 0.3);
  EXPECT_DOUBLE_EQ(r->y, std::asinh(std::tan(0.5)));

  auto tob = make("+proj=tobmerc +R=1");
  EXPECT_EQ(error_kind(tob->fwd(0.2, kHalfPi)), 9);
  EXPECT_EQ(error_kind(tob->fwd(0.2, -kHalfPi)), 9);
  EXPECT_TRUE(tob->inv(0.2, 50).ok());
  auto t = tob->fwd(0.4, 0.6);
  EXPECT_DOUBLE_EQ(t->x, 0.4 * std::cos(0.6) * std::cos(0.6));
}

TEST(EquidistantCylindrical, OriginAndScale) {
  auto sphere = make("+proj=eqc +lat_0=20 +k_0=3 +R=1");  // k_0 has no effect
  auto r = sphere->fwd(0, 20 * kDegToRad);
  EXPECT_DOUBLE_EQ(r->x, 0);
  EXPECT_NEAR(r->y, 0, 1e-16);
  EXPECT_DOUBLE_EQ(sphere->fwd(1, 0)->x, 1);
  // On the ellipsoid the northing is the meridian distance from lat_0 in units of a: one degree of
  // latitude at the equator of WGS 84 is 110574.389 m.
  auto ell = make("+proj=eqc +ellps=WGS84");
  EXPECT_NEAR(ell->fwd_deg(0, 1)->y, 110574.389, 0.001);
}

TEST(EqualAreaCylindrical, ScaleAndSphericalInverseLimit) {
  EXPECT_DOUBLE_EQ(make("+proj=cea +k_0=0.5 +R=1")->state<Cea>()->k0, 0.5);
  EXPECT_DOUBLE_EQ(make("+proj=cea +lat_ts=60 +k_0=0.5 +R=1")->state<Cea>()->k0, std::cos(60 * kDegToRad));
  auto p = make("+proj=cea +R=1");
  auto edge = p->inv(0, 1 + 5e-11);
  ASSERT_TRUE(edge.ok());
  EXPECT_DOUBLE_EQ(edge->y, kHalfPi);
  EXPECT_DOUBLE_EQ(p->inv(0, -1 - 5e-11)->y, -kHalfPi);
  EXPECT_EQ(error_kind(p->inv(0, 1 + 2e-10)), 9);
}

TEST(TransverseEqualAreaCylindrical, OffTheMapFails) {
  auto p = make("+proj=tcea +k_0=2 +R=1");
  auto r = p->fwd(0.3, 0.2);
  auto back = p->inv(r->x, r->y);
  EXPECT_NEAR(back->x, 0.3, 1e-15);
  EXPECT_NEAR(back->y, 0.2, 1e-15);
  // |k0 x| > 1 lies beyond the projected globe: an error rather than NaN coordinates.
  EXPECT_EQ(error_kind(p->inv(0.6, 0)), 9);
}

TEST(Cassini, CentralMeridianAndFarPoints) {
  auto p = make("+proj=cass +lat_0=30 +ellps=clrk66");
  const Cass* c = p->state<Cass>();
  ASSERT_TRUE(c->en.has_value());
  auto on_cm = p->fwd(0, 0.8);
  EXPECT_EQ(on_cm->x, 0);
  EXPECT_NEAR(on_cm->y, engine::mlfn(0.8, std::sin(0.8), std::cos(0.8), *c->en) - c->m0, 1e-15);
  auto back = p->inv(0, on_cm->y);
  EXPECT_NEAR(back->x, 0, 1e-15);
  EXPECT_NEAR(back->y, 0.8, 1e-12);
  // Twenty degrees from the central meridian the series guess is refined until the forward matches.
  for (const char* text : {"+proj=cass +lat_0=30 +ellps=clrk66", "+proj=cass +lat_0=30 +hyperbolic +ellps=clrk66"}) {
    auto q = make(text);
    auto xy = q->fwd(20 * kDegToRad, 50 * kDegToRad);
    auto lp = q->inv(xy->x, xy->y);
    ASSERT_TRUE(lp.ok()) << text;
    auto again = q->fwd(lp->x, lp->y);
    EXPECT_NEAR(again->x, xy->x, 1e-12) << text;
    EXPECT_NEAR(again->y, xy->y, 1e-12) << text;
  }
  // The hyperbolic correction on a sphere changes nothing; the clamp keeps asin defined at 90 degrees.
  auto plain = make("+proj=cass +R=1");
  auto hyper = make("+proj=cass +hyperbolic +R=1");
  EXPECT_EQ(plain->fwd(0.3, 0.4)->y, hyper->fwd(0.3, 0.4)->y);
  EXPECT_DOUBLE_EQ(plain->fwd(kHalfPi, 0)->x, kHalfPi);
}

TEST(ObliqueMercator, FormsAndSpecialPoints) {
  // Azimuth form at the equator: u_0 = 0 and the central meridian is lonc itself.
  auto eq = make("+proj=omerc +lonc=20 +alpha=30 +ellps=GRS80");
  EXPECT_EQ(eq->state<Omerc>()->u_0, 0);
  EXPECT_DOUBLE_EQ(*eq->setup.lam0, 20 * kDegToRad);
  // no_uoff and no_off drop the offset of u in the azimuth form; the two-point form ignores them.
  EXPECT_EQ(make("+proj=omerc +lat_0=40 +alpha=30 +no_uoff +ellps=GRS80")->state<Omerc>()->u_0, 0);
  EXPECT_EQ(make("+proj=omerc +lat_0=40 +alpha=30 +no_off +ellps=GRS80")->state<Omerc>()->u_0, 0);
  EXPECT_NE(make("+proj=omerc +lat_0=40 +alpha=30 +ellps=GRS80")->state<Omerc>()->u_0, 0);
  EXPECT_NE(make("+proj=omerc +lat_1=45 +lat_2=55 +lon_2=20 +lat_0=50 +no_uoff +ellps=GRS80")->state<Omerc>()->u_0, 0);
  // Both alpha and gamma: the rectification follows gamma.
  const Omerc both = state_of<Omerc>("+proj=omerc +lat_0=40 +alpha=30 +gamma=10 +ellps=GRS80");
  EXPECT_DOUBLE_EQ(both.sinrot, std::sin(10 * kDegToRad));
  // Longitudes across the antimeridian: lon_2 = -170 is taken as 190, and the central meridian stays
  // within [-pi, pi].
  auto across = make("+proj=omerc +lat_1=40 +lon_1=170 +lat_2=50 +lon_2=-170 +lat_0=45 +ellps=GRS80");
  auto unwrapped = make("+proj=omerc +lat_1=40 +lon_1=170 +lat_2=50 +lon_2=190 +lat_0=45 +ellps=GRS80");
  ASSERT_TRUE(across && unwrapped);
  EXPECT_DOUBLE_EQ(*across->setup.lam0, *unwrapped->setup.lam0);
  EXPECT_LE(std::fabs(*across->setup.lam0), 3.141592653590793);
  // The poles map without error; no_rot leaves (u, v) unrotated and the inverse reads them back.
  auto unrot = make("+proj=omerc +lat_0=40 +alpha=30 +no_rot +ellps=GRS80");
  const Omerc* s = unrot->state<Omerc>();
  auto pole = unrot->fwd(0, kHalfPi);
  ASSERT_TRUE(pole.ok());
  EXPECT_DOUBLE_EQ(pole->x, s->arb * kHalfPi);
  EXPECT_DOUBLE_EQ(pole->y, s->v_pole_n);
  auto xy = unrot->fwd(0.1, 0.7);
  auto lp = unrot->inv(xy->x, xy->y);
  EXPECT_NEAR(lp->x, 0.1, 1e-12);
  EXPECT_NEAR(lp->y, 0.7, 1e-12);
}

TEST(ObliqueMercator, EastWestCentralLineKeepsItsCentreAtItsFalseOrigin) {
  // The Swiss grids (EPSG:2056, the Hotine variant B) run their central line east-west: the centre is the
  // false origin. It landed up to 13 cm east or west of it by the last digit of the latitude of the centre
  // (the one the dataset gives happened to hit it).
  for (const std::string lat : {"46.95240555555556", "46.952405555555565", "46.9524055555556", "46.9524055555555"}) {
    const std::string text = "+proj=omerc +lat_0=" + lat +
                             " +lonc=7.439583333333333 +alpha=90 +gamma=90 +k=1 +x_0=2600000 +y_0=1200000 "
                             "+ellps=bessel";
    expect_forward(text, 7.439583333333333, std::stod(lat), 2600000, 1200000, 1e-6);
  }
}

TEST(SwissObliqueMercatorAndLaborde, OriginAndCorrectionTerms) {
  auto swiss = make("+proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 +x_0=600000 +y_0=200000 "
                    "+ellps=bessel");
  auto origin = swiss->fwd_deg(7.439583333333333, 46.95240555555556);
  EXPECT_NEAR(origin->x, 600000, 1e-6);
  EXPECT_NEAR(origin->y, 200000, 1e-6);
  const Labrd plain = state_of<Labrd>("+proj=labrd +lat_0=-18.9 +ellps=intl");
  EXPECT_EQ(plain.g_re, 0);
  EXPECT_EQ(plain.g_im, 0);
  // The Laborde inverse solves the forward's equations to convergence: the point comes back to the last
  // digits, 6 degrees from the centre's meridian as next to it.
  auto lab = make("+proj=labrd +lat_0=-18.9 +lon_0=44.1 +azi=18.9 +k_0=0.9995 +x_0=400000 +y_0=800000 +ellps=intl");
  for (const auto& [lon, lat] : {std::pair{47.5, -21.0}, std::pair{50.1, -12.0}, std::pair{44.2, -18.8}}) {
    auto xy = lab->fwd_deg(lon, lat);
    auto lp = lab->inv_deg(xy->x, xy->y);
    ASSERT_TRUE(lp.ok());
    EXPECT_NEAR(lp->x, lon, 1e-12);
    EXPECT_NEAR(lp->y, lat, 1e-12);
  }
  // 1900 km off the centre is still on the grid; a point beyond the transverse Mercator's half turn of
  // northing, where the cubic term folds the plane, is outside the domain.
  EXPECT_TRUE(lab->inv(0.3, 0.3).ok());
  EXPECT_EQ(error_kind(lab->inv(50, 50)), 9);
}

}  // namespace
}  // namespace meridra::projections::testing
