// Stereographic and UPS, Lambert azimuthal equal area, orthographic, perspective and geostationary
// views, oblique stereographic on the conformal sphere and Roussilhe: aspects, special points and
// domain failures.
#include <cmath>
#include <limits>

#include "engine/core/angles.hpp"
#include "projection_harness.hpp"
#include "projections/laea.hpp"
#include "projections/nsper.hpp"
#include "projections/ortho.hpp"
#include "projections/stere.hpp"
#include "projections/sterea.hpp"

namespace meridra::projections::testing {
namespace {

using engine::kPi;
using engine::kHalfPi;

TEST(AzimuthalConstruction, AcceptedAndRefusedParameters) {
  const KindCase cases[] = {
      {"+proj=stere +lat_ts=abc +R=1", 3},
      {"+proj=ups +R=6371000", 3},
      {"+proj=ups +ellps=WGS84", -1},
      {"+proj=laea +lat_0=91 +ellps=GRS80", 3},
      {"+proj=laea +lat_0=90 +ellps=GRS80", -1},
      {"+proj=ortho +alpha=abc +ellps=GRS80", 3},
      {"+proj=nsper +R=1", 3},
      {"+proj=nsper +h +R=1", 3},
      {"+proj=nsper +h=0 +R=1", 3},
      {"+proj=nsper +h=-1 +R=1", 3},
      {"+proj=nsper +h=1e10 +R=1", -1},
      {"+proj=nsper +h=1.1e10 +R=1", 3},
      {"+proj=tpers +h=abc +R=1", 3},
      {"+proj=geos +h=35785831 +sweep=z +ellps=GRS80", 3},
      {"+proj=geos +h=35785831 +sweep=xy +ellps=GRS80", 3},
      {"+proj=geos +h=35785831 +sweep +ellps=GRS80", 3},
      {"+proj=geos +sweep=x +ellps=GRS80", 3},
      {"+proj=geos +h=35785831 +sweep=x +ellps=GRS80", -1},
      {"+proj=sterea +lat_0=45 +ellps=GRS80", -1},
      {"+proj=rouss +lat_0=45 +R=1", -1},
  };
  for (const KindCase& c : cases) EXPECT_EQ(build_error_kind(c.text), c.kind) << c.text;
}

TEST(Stereographic, AspectsAndScale) {
  // Polar on the sphere without lat_ts: akm1 = 2 k0; the north pole is the origin, the south pole has
  // no image.
  auto north = make("+proj=stere +lat_0=90 +k_0=0.9 +R=1");
  EXPECT_DOUBLE_EQ(north->state<Stere>()->akm1, 1.8);
  auto o = north->fwd(0.4, kHalfPi);
  EXPECT_NEAR(o->x, 0, 1e-16);
  EXPECT_NEAR(o->y, 0, 1e-16);
  EXPECT_EQ(error_kind(north->fwd(0.4, -kHalfPi)), 9);
  // The sign of lat_ts is ignored, and with lat_ts the common scale factor has no effect.
  const Stere a = state_of<Stere>("+proj=stere +lat_0=-90 +lat_ts=-71 +ellps=WGS84");
  const Stere b = state_of<Stere>("+proj=stere +lat_0=-90 +lat_ts=71 +k_0=0.5 +ellps=WGS84");
  EXPECT_EQ(a.akm1, b.akm1);
  EXPECT_EQ(a.mode, AzimuthalMode::SPole);
  // The antipode of an equatorial origin has no image, on the ellipsoid as on the sphere.
  EXPECT_EQ(error_kind(make("+proj=stere +R=1")->fwd(kPi, 0)), 9);
  EXPECT_EQ(error_kind(make("+proj=stere +ellps=GRS80")->fwd(kPi, 0)), 9);
  // The origin comes back from (0, 0) in every aspect.
  for (const char* text :
       {"+proj=stere +lat_0=90 +R=1", "+proj=stere +lat_0=-90 +R=1", "+proj=stere +lat_0=40 +R=1", "+proj=stere +R=1",
        "+proj=stere +lat_0=90 +ellps=GRS80", "+proj=stere +lat_0=-90 +ellps=GRS80",
        "+proj=stere +lat_0=40 +ellps=GRS80", "+proj=stere +ellps=GRS80"}) {
    auto p = make(text);
    auto back = p->inv(0, 0);
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(back->x, 0) << text;
    EXPECT_NEAR(back->y, p->state<Stere>()->phi0, 1e-12) << text;
  }
}

TEST(UniversalPolarStereographic, FixedSetUp) {
  auto p = make("+proj=ups +lon_0=30 +k_0=2 +x_0=1 +y_0=2 +lat_0=10 +ellps=WGS84");
  EXPECT_EQ(*p->setup.lam0, 0);
  EXPECT_EQ(*p->setup.k0, 0.994);
  EXPECT_EQ(*p->setup.x0, 2000000);
  EXPECT_EQ(*p->setup.y0, 2000000);
  EXPECT_EQ(*p->setup.phi0, kHalfPi);
  EXPECT_EQ(p->setup.ad, nullptr);
  auto south = make("+proj=ups +south +ellps=WGS84");
  EXPECT_EQ(*south->setup.phi0, -kHalfPi);
  EXPECT_EQ(south->state<Stere>()->mode, AzimuthalMode::SPole);
  EXPECT_NE(make("+proj=stere +lat_0=90 +ellps=WGS84")->setup.ad, nullptr);
}

TEST(LambertAzimuthalEqualArea, SpecialPoints) {
  for (const char* text : {"+proj=laea +lat_0=90 +R=1", "+proj=laea +lat_0=90 +ellps=GRS80"}) {
    auto p = make(text);
    auto pole = p->fwd(0.3, kHalfPi);
    ASSERT_TRUE(pole.ok()) << text;
    EXPECT_NEAR(pole->x, 0, 1e-15);
    EXPECT_NEAR(pole->y, 0, 1e-15);
    EXPECT_EQ(error_kind(p->fwd(0.3, -kHalfPi)), 9) << text;
  }
  auto eq = make("+proj=laea +R=1");
  EXPECT_EQ(error_kind(eq->fwd(kPi, 0)), 9);
  EXPECT_EQ(error_kind(eq->inv(0, 2.5)), 9);
  auto edge = eq->fwd(kHalfPi, 0);
  EXPECT_DOUBLE_EQ(edge->x, std::sqrt(2.0));
  EXPECT_NEAR(edge->y, 0, 1e-16);
  // On the rim of the hemisphere the azimuth is the point's own, whatever rounding makes of cos(pi/2).
  for (double x : {std::sqrt(2.0), -std::sqrt(2.0), std::nextafter(std::sqrt(2.0), 0.0)}) {
    auto rim = eq->inv(x, 0);
    ASSERT_TRUE(rim.ok());
    EXPECT_NEAR(rim->x, std::copysign(kHalfPi, x), 1e-7) << x;
    EXPECT_NEAR(rim->y, 0, 1e-15) << x;
  }
  for (const char* text : {"+proj=laea +ellps=GRS80", "+proj=laea +lat_0=40 +ellps=GRS80"}) {
    auto p = make(text);
    auto back = p->inv(0, 0);
    EXPECT_EQ(back->x, 0) << text;
    EXPECT_DOUBLE_EQ(back->y, p->state<Laea>()->phi0) << text;
  }
  EXPECT_EQ(error_kind(make("+proj=laea +ellps=GRS80")->inv(0, 2.5)), 9);
}

TEST(Orthographic, HemisphereLimbAndRotation) {
  auto north = make("+proj=ortho +lat_0=90 +k_0=2 +R=1");
  auto r = north->fwd(0, 0);
  EXPECT_NEAR(r->x, 0, 1e-16);
  EXPECT_DOUBLE_EQ(r->y, -2);
  EXPECT_EQ(error_kind(north->fwd(0, -0.1)), 9);
  auto eq = make("+proj=ortho +R=1");
  EXPECT_DOUBLE_EQ(eq->fwd(kHalfPi, 0)->x, 1);
  EXPECT_EQ(error_kind(eq->fwd(kHalfPi + 0.001, 0)), 9);
  // A point just beyond the limb (by rounding) is taken as on it; further out it fails.
  EXPECT_TRUE(eq->inv(1 + 5e-11, 0).ok());
  EXPECT_EQ(error_kind(eq->inv(1 + 1e-9, 0)), 9);
  // alpha = 90 degrees turns (x0, y0) into (-y0, x0), and the inverse undoes it.
  auto turned = make("+proj=ortho +lat_0=30 +alpha=90 +R=1");
  auto plain = make("+proj=ortho +lat_0=30 +R=1");
  auto t = turned->fwd(0.2, 0.6);
  auto u = plain->fwd(0.2, 0.6);
  EXPECT_NEAR(t->x, -u->y, 1e-15);
  EXPECT_NEAR(t->y, u->x, 1e-15);
  auto back = turned->inv(t->x, t->y);
  EXPECT_NEAR(back->x, 0.2, 1e-14);
  EXPECT_NEAR(back->y, 0.6, 1e-14);
  // Ellipsoidal equatorial aspect: the pole is at b/a; a point at 1 lies outside the ellipse.
  auto ell = make("+proj=ortho +ellps=WGS84");
  const double ba = ell->ellipsoid.b / ell->ellipsoid.a;
  auto pole = ell->inv(0, ba);
  ASSERT_TRUE(pole.ok());
  EXPECT_EQ(pole->x, 0);
  EXPECT_EQ(pole->y, kHalfPi);
  EXPECT_EQ(error_kind(ell->inv(0, 1)), 9);
  // Ellipsoidal oblique aspect: far side and beyond the ellipse fail.
  auto obl = make("+proj=ortho +lat_0=45 +ellps=WGS84");
  EXPECT_EQ(error_kind(obl->fwd(kPi, 0)), 9);
  EXPECT_EQ(error_kind(obl->inv(0.9, 0.9)), 9);
}

TEST(Perspective, HorizonAndTilt) {
  auto p = make("+proj=nsper +h=3000000 +lat_0=40 +R=6371000");
  auto o = p->fwd(0, 40 * kDegToRad);
  EXPECT_NEAR(o->x, 0, 1e-16);
  EXPECT_NEAR(o->y, 0, 1e-16);
  auto back = p->inv(0, 0);
  EXPECT_DOUBLE_EQ(back->y, 40 * kDegToRad);
  EXPECT_EQ(error_kind(make("+proj=nsper +h=3000000 +R=6371000")->fwd(kHalfPi, 0)), 9);
  EXPECT_EQ(error_kind(p->inv(1, 1)), 9);
  // An untilted tilted perspective is the plain one.
  auto untilted = make("+proj=tpers +h=3000000 +lat_0=40 +tilt=0 +azi=0 +R=6371000");
  auto a = p->fwd(0.1, 0.6);
  auto b = untilted->fwd(0.1, 0.6);
  EXPECT_NEAR(a->x, b->x, 1e-15);
  EXPECT_NEAR(a->y, b->y, 1e-15);
}

TEST(Geostationary, SweepsVisibilityAndSphere) {
  auto y_sweep = make("+proj=geos +h=35785831 +sweep=y +ellps=WGS84");
  auto none = make("+proj=geos +h=35785831 +ellps=WGS84");
  auto x_sweep = make("+proj=geos +h=35785831 +sweep=x +ellps=WGS84");
  EXPECT_EQ(y_sweep->fwd(0.3, 0.4)->x, none->fwd(0.3, 0.4)->x);
  EXPECT_EQ(y_sweep->fwd(0.3, 0.4)->y, none->fwd(0.3, 0.4)->y);
  EXPECT_NE(x_sweep->fwd(0.3, 0.4)->x, none->fwd(0.3, 0.4)->x);
  for (const auto* p : {&*none, &*x_sweep}) {
    auto o = p->fwd(0, 0);
    EXPECT_EQ(o->x, 0);
    EXPECT_EQ(o->y, 0);
    auto back = p->inv(0, 0);
    EXPECT_EQ(back->x, 0);
    EXPECT_EQ(back->y, 0);
  }
  // The far side of the globe is invisible: on the ellipsoid and, as well, on the sphere, where it
  // would otherwise fold onto the visible disc.
  EXPECT_EQ(error_kind(none->fwd(kPi, 0)), 9);
  auto sphere = make("+proj=geos +h=35785831 +R=6378137");
  EXPECT_EQ(error_kind(sphere->fwd(kPi, 0)), 9);
  EXPECT_EQ(error_kind(sphere->fwd(0, 89 * kDegToRad)), 9);
  EXPECT_TRUE(sphere->fwd(0.5, 0.5).ok());
  // A line of sight that misses the globe.
  auto low = make("+proj=geos +h=" + std::to_string(5.6 * 6378137) + " +ellps=WGS84");
  const double rg1 = low->state<Geos>()->radius_g_1;
  EXPECT_EQ(error_kind(low->inv(rg1 * (kHalfPi - 0.01), 0)), 9);
}

TEST(ObliqueStereographics, OriginScaleAndSeriesLimits) {
  for (const char* text : {"+proj=sterea +lat_0=52 +ellps=bessel", "+proj=rouss +lat_0=46.8 +ellps=clrk80ign"}) {
    auto p = make(text);
    auto o = p->fwd(0, std::stod(std::string(text).substr(std::string(text).find("lat_0=") + 6)) * kDegToRad);
    EXPECT_NEAR(o->x, 0, 1e-15) << text;
    EXPECT_NEAR(o->y, 0, 1e-15) << text;
  }
  auto one = make("+proj=sterea +lat_0=52 +ellps=bessel");
  auto half = make("+proj=sterea +lat_0=52 +k_0=0.5 +ellps=bessel");
  auto a = one->fwd(0.05, 0.9);
  auto b = half->fwd(0.05, 0.9);
  EXPECT_NEAR(b->x, 0.5 * a->x, 1e-16);
  EXPECT_NEAR(b->y, 0.5 * a->y, 1e-16);
  auto back = half->inv(b->x, b->y);
  EXPECT_NEAR(back->x, 0.05, 1e-14);
  EXPECT_NEAR(back->y, 0.9, 1e-14);
  // The Roussilhe series is exact only at the origin: the round trip error falls towards it.
  auto rouss = make("+proj=rouss +lat_0=46.8 +lon_0=2.337229166666667 +ellps=clrk80ign");
  double previous = std::numeric_limits<double>::infinity();
  for (double d : {2.0, 1.0, 0.5}) {
    auto xy = rouss->fwd_deg(2.337229166666667 + d, 46.8 + d);
    auto lp = rouss->inv_deg(xy->x, xy->y);
    const double err = std::hypot(lp->x - 2.337229166666667 - d, lp->y - 46.8 - d);
    EXPECT_LT(err, previous);
    previous = err;
  }
  EXPECT_LT(previous, 1e-6);
  // A series latitude at the pole fails.
  EXPECT_EQ(error_kind(make("+proj=rouss +lat_0=90 +R=1")->inv(0, 0)), 9);
  // On the sphere the series still applies.
  EXPECT_TRUE(make("+proj=rouss +lat_0=30 +R=1")->fwd(0.01, 0.53).ok());
}

}  // namespace
}  // namespace meridra::projections::testing
