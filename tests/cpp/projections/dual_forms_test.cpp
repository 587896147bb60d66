// The differentiable companions: each dual forward carries the forward's value and the derivatives
// that finite differences of the plain forward give; the directions without a dual form answer kind 18.
#include <cmath>

#include "projection_harness.hpp"

namespace meridra::projections::testing {
namespace {
using engine::Dual;

// Checks the companion object that some projections keep in setup.ad, which evaluates them on dual
// numbers: a value with its derivatives by the two inputs. One test compares the dual forward with
// the plain forward and with difference quotients taken from it. The other pins which directions
// answer with an error, which projections have no companion at all, and that the available
// inverses return the right point.
struct DualCase {
  const char* text;
  double lam, phi;  // radians, relative to the central meridian
};

TEST(DualForms, ForwardMatchesValueAndFiniteDifferences) {
  // laea and stere appear with lat_0 at a pole, at the equator and in between, and lcc with a
  // northern and a southern cone. The points keep clear of the poles (the largest latitude is 1.2
  // against pi/2 = 1.57), so a step of h stays inside the domain.
  const DualCase cases[] = {
      {"+proj=merc +ellps=WGS84", 0.3, 0.8},
      {"+proj=merc +lat_ts=30 +R=1", -0.3, -0.5},
      {"+proj=eqc +lat_ts=20 +lat_0=10 +R=1", 0.4, 0.6},
      {"+proj=cass +lat_0=20 +R=1", 0.3, 0.5},
      {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +k_0=0.99 +ellps=GRS80", 0.2, 0.7},
      {"+proj=lcc +lat_1=-33 +lat_2=-45 +R=1", -0.2, -0.9},
      {"+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +ellps=GRS80", 0.3, 0.6},
      {"+proj=aea +lat_1=29.5 +lat_2=45.5 +R=1", 0.3, 0.6},
      {"+proj=eqdc +lat_1=20 +lat_2=60 +R=1", 0.5, 0.4},
      {"+proj=poly +lat_0=10 +R=1", 0.5, 0.4},
      {"+proj=laea +lat_0=52 +ellps=GRS80", 0.2, 0.8},
      {"+proj=laea +lat_0=90 +ellps=GRS80", 0.2, 0.8},
      {"+proj=laea +ellps=GRS80", 0.2, 0.3},
      {"+proj=laea +lat_0=-30 +R=1", 0.2, -0.3},
      {"+proj=stere +lat_0=90 +lat_ts=70 +ellps=WGS84", 0.4, 1.2},
      {"+proj=stere +lat_0=-90 +ellps=WGS84", 0.4, -1.2},
      {"+proj=stere +lat_0=45 +ellps=GRS80", 0.3, 0.5},
      {"+proj=stere +ellps=GRS80", 0.3, 0.5},
      {"+proj=stere +lat_0=45 +R=1", 0.3, 0.5},
      {"+proj=stere +lat_0=-90 +R=1", 0.3, -0.5},
  };
  // The error of a central difference shrinks with h squared, about 1e-12 here, while rounding
  // contributes roughly 1e-16 / h = 1e-10. Both stay well under the 1e-7 allowed below; a much
  // smaller h would let rounding take over.
  const double h = 1e-6;
  for (const DualCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = make(c.text);
    ASSERT_TRUE(p);
    ASSERT_NE(p->setup.ad, nullptr);
    // The seeds decide what the parts mean: d1 is the derivative by longitude and d2 the one by
    // latitude, in radians.
    auto d = p->setup.ad->fwd_dual(Dual::first(c.lam), Dual::second(c.phi));
    ASSERT_TRUE(d.ok()) << d.error().fmt();
    auto v = p->fwd(c.lam, c.phi);
    EXPECT_NEAR(d->x.v, v->x, 1e-14);
    EXPECT_NEAR(d->y.v, v->y, 1e-14);
    auto xl = p->fwd(c.lam + h, c.phi);
    auto xl2 = p->fwd(c.lam - h, c.phi);
    auto xp = p->fwd(c.lam, c.phi + h);
    auto xp2 = p->fwd(c.lam, c.phi - h);
    // For the first case x equals lam, so this is (0.300001 - 0.299999) / 0.000002 = 1.
    EXPECT_NEAR(d->x.d1, (xl->x - xl2->x) / (2 * h), 1e-7);
    EXPECT_NEAR(d->y.d1, (xl->y - xl2->y) / (2 * h), 1e-7);
    EXPECT_NEAR(d->x.d2, (xp->x - xp2->x) / (2 * h), 1e-7);
    EXPECT_NEAR(d->y.d2, (xp->y - xp2->y) / (2 * h), 1e-7);
    EXPECT_EQ(p->setup.ad->fmt(), p->op().fmt());
  }
}

TEST(DualForms, MissingDirectionsAndInverses) {
  // Within this test the name hides the KindCase used by the construction tests, whose entries
  // have no direction.
  struct KindCase {
    const char* text;
    bool forward;  // which direction is asked
    int kind;      // -1: works
  };
  // The two directions are independent: poly on an ellipsoid refuses the dual forward yet has the
  // inverse, while lcc is the other way round.
  const KindCase cases[] = {
      {"+proj=merc +ellps=WGS84", false, 18},
      {"+proj=merc +R=1", false, -1},
      {"+proj=eqc +ellps=WGS84", true, 18},
      {"+proj=eqc +ellps=WGS84", false, 18},
      {"+proj=eqc +R=1", false, -1},
      {"+proj=cass +ellps=WGS84", true, 18},
      {"+proj=cass +R=1", false, 18},
      {"+proj=lcc +lat_1=30 +ellps=WGS84", false, 18},
      {"+proj=aea +lat_1=30 +lat_2=50 +ellps=WGS84", false, 18},
      {"+proj=eqdc +lat_1=30 +lat_2=50 +ellps=WGS84", true, 18},
      {"+proj=eqdc +lat_1=30 +lat_2=50 +R=1", false, 18},
      {"+proj=poly +ellps=WGS84", true, 18},
      {"+proj=poly +ellps=WGS84", false, -1},
      {"+proj=poly +R=1", false, -1},
      {"+proj=laea +lat_0=40 +ellps=WGS84", false, 18},
      {"+proj=stere +lat_0=40 +ellps=WGS84", false, 18},
  };
  for (const KindCase& c : cases) {
    auto p = make(c.text);
    ASSERT_TRUE(p && p->setup.ad) << c.text;
    auto r = c.forward ? p->setup.ad->fwd_dual(Dual::first(0.2), Dual::second(0.3))
                       : p->setup.ad->inv_dual(Dual::first(0.2), Dual::second(0.3));
    EXPECT_EQ(error_kind(r), c.kind) << c.text << (c.forward ? " forward" : " inverse");
  }
  // The inverses that exist return the plain inverse's point (with zero derivatives).
  for (const char* text : {"+proj=merc +R=1", "+proj=eqc +lat_0=10 +R=1", "+proj=poly +lat_0=10 +R=1",
                           "+proj=poly +lat_0=10 +ellps=WGS84"}) {
    auto p = make(text);
    // The plain forward supplies the point because the dual one is refused for the ellipsoidal
    // poly in this list.
    auto xy = p->fwd(0.2, 0.3);
    auto lp = p->setup.ad->inv_dual(Dual(xy->x), Dual(xy->y));
    ASSERT_TRUE(lp.ok()) << text;
    EXPECT_NEAR(lp->x.v, 0.2, 1e-9) << text;
    EXPECT_NEAR(lp->y.v, 0.3, 1e-9) << text;
  }
  // Projections without a companion.
  for (const char* text : {"+proj=ups +ellps=WGS84", "+proj=omerc +lat_0=40 +alpha=30 +ellps=WGS84",
                           "+proj=leac +lat_1=30 +ellps=WGS84", "+proj=sterea +lat_0=40 +ellps=WGS84"}) {
    // A null companion is a normal state, so code that uses setup.ad must test it first. leac has
    // none although aea does.
    EXPECT_EQ(make(text)->setup.ad, nullptr) << text;
  }
  // The ellipsoidal equatorial antipode fails in the dual forward as in the plain one.
  auto eq = make("+proj=stere +ellps=GRS80");
  EXPECT_EQ(error_kind(eq->setup.ad->fwd_dual(Dual::first(3.141592653589793), Dual::second(0))), 9);
}

}  // namespace
}  // namespace meridra::projections::testing
