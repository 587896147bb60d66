/*
 * Checks world and hemisphere projections built on the unit sphere: which parameters they refuse,
 * where their forward and inverse domains end, fixed values at poles and origins, and round trips
 * where an inverse exists. Errors are compared as numeric kinds through kind_of(), which gives -1
 * for success. Points passed straight to an operation are in radians, while the lists given to
 * expect_round_trips() are in degrees.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

// Airy and Wagner VII have no inverse: they say so, and an inverse asked anyway is kind 21.
TEST(AiryAndWag7, ForwardOnly) {
  for (const char* kw : {"airy", "wag7"}) {
    auto s = built(kw);
    EXPECT_FALSE(s.operation->has_inverse()) << kw;
    EXPECT_EQ(kind_of(s.operation->inv(Coord2{0.1, 0.1})), 21) << kw;
    // The four-coordinate entry point must refuse in the same way as the planar one.
    EXPECT_EQ(s.operation->inv4d(engine::Coord4{0.1, 0.1, 0, 0}).error().code(), 21) << kw;
  }
}

TEST(Airy, AspectsAndDomain) {
  auto eq = built("airy");
  auto o = eq.operation->fwd(Coord2{0, 0});
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->x, 0);
  EXPECT_EQ(o->y, 0);
  // The point opposite the centre is refused with or without no_cut, while a point at 2 radians,
  // past the hemisphere's edge at about 1.5708, depends on that flag.
  EXPECT_EQ(kind_of(eq.operation->fwd(Coord2{3.141592653589793, 0})), 9);
  EXPECT_EQ(kind_of(built("airy", "+no_cut").operation->fwd(Coord2{3.141592653589793, 0})), 9);  // t = 0
  // Beyond the hemisphere: rejected unless no_cut.
  EXPECT_EQ(kind_of(eq.operation->fwd(Coord2{2, 0})), 9);
  EXPECT_TRUE(built("airy", "+no_cut").operation->fwd(Coord2{2, 0}).has_value());
  // The polar aspects are symmetric: north at (lam, phi) mirrors south at (lam, -phi).
  auto n = built("airy", "+lat_0=90"), s = built("airy", "+lat_0=-90");
  EXPECT_NE(n.operation->fmt().find("mode: NPole"), std::string::npos);
  auto pn = n.operation->fwd(Coord2{0.5, 0.7});
  auto ps = s.operation->fwd(Coord2{0.5, -0.7});
  ASSERT_TRUE(pn.has_value() && ps.has_value());
  EXPECT_NEAR(pn->x, ps->x, 1e-15);
  EXPECT_NEAR(pn->y, -ps->y, 1e-15);
  // Covers an oblique centre together with lat_b; only success is required, not a value.
  EXPECT_TRUE(built("airy", "+lat_0=40 +lat_b=30").operation->fwd(Coord2{0.2, 0.5}).has_value());
}

TEST(Wag7, Values) {
  auto s = built("wag7");
  auto o = s.operation->fwd(Coord2{0, 0});
  EXPECT_EQ(o->x, 0);
  EXPECT_EQ(o->y, 0);
  auto p = s.operation->fwd(Coord2{0, 1.5707963267948966});
  // At the pole the auxiliary angle is exactly 65 degrees, whose sine is the 0.9063 factor. The
  // root equals cos(32.5 degrees), about 0.84339, which makes y about 1.33362.
  double expect = 1.24104 * 0.9063077870366499 / std::sqrt(0.5 * (1 + std::cos(65 * kDegToRad)));
  EXPECT_NEAR(p->x, 0, 1e-15);
  EXPECT_NEAR(p->y, expect, 1e-14);
}

TEST(Hammer, ParametersAndRoundTrip) {
  for (const char* bad : {"+W=0", "+W", "+M=0", "+W=abc"}) EXPECT_EQ(kind_of(make("hammer", bad)), 3) << bad;
  // The sign of W is discarded, so both spellings must give the same state.
  EXPECT_EQ(built("hammer", "+W=-0.5").operation->fmt(), built("hammer", "+W=0.5").operation->fmt());
  auto s = built("hammer");
  // With the usual W of 0.5 a longitude of 2 pi is halved to pi, where 1 + cos(pi) = 0 leaves
  // nothing to divide by.
  EXPECT_EQ(kind_of(s.operation->fwd(Coord2{2 * 3.141592653589793, 0})), 9);
  expect_round_trips(*s.operation, {{0, 0}, {100, 40}, {-170, -70}, {45, 10}}, 1e-10);
  // The inverse undoes the scaling by M as well, not only W.
  expect_round_trips(*built("hammer", "+W=0.3 +M=2").operation, {{20, 40}, {-100, -30}}, 1e-10);
  expect_round_trips(*built("hammer", "+M=0.7").operation, {{20, 40}, {-100, -30}}, 1e-10);
}

TEST(Aitoff, RoundTripsAndOrigin) {
  auto a = built("aitoff");
  // The origin must come back as exact zeros and not as the outcome of a division of zero by zero.
  auto z = a.operation->inv(Coord2{0, 0});
  ASSERT_TRUE(z.has_value());
  EXPECT_EQ(z->x, 0);
  EXPECT_EQ(z->y, 0);
  // The first point is 1 radian by 0.5 radian written in degrees.
  const std::vector<Coord2> pts = {{57.29577951308232, 28.64788975654116}, {-120, 50}, {170, -80}, {5, 5}};
  expect_round_trips(*a.operation, pts, 1e-11);
  for (const char* p : {"", "+lat_1=40", "+lat_1"}) expect_round_trips(*built("wintri", p).operation, pts, 1e-11);
  // Without lat_1 the cosine is 2 / pi, about 0.63662. A bare +lat_1 counts as given with the
  // value 0, hence the cosine of 1 on the next line.
  EXPECT_NE(built("wintri").operation->fmt().find("cosphi1: 0.6366197723675814"), std::string::npos);
  EXPECT_NE(built("wintri", "+lat_1").operation->fmt().find("cosphi1: 1.0"), std::string::npos);
  EXPECT_EQ(kind_of(make("wintri", "+lat_1=90")), -1);  // cos(pi/2) is not exactly 0
}

TEST(Adams, ConstructionErrorsAndInverseAvailability) {
  // An unknown shape is kind 0, but a scroll out of range is kind 3.
  EXPECT_EQ(kind_of(make("peirce_q", "+shape=round")), 0);
  EXPECT_EQ(kind_of(make("peirce_q", "+shape=horizontal +scrollx=1.5")), 3);
  EXPECT_EQ(kind_of(make("peirce_q", "+shape=vertical +scrolly=-1.5")), 3);
  // The horizontal layout uses only scrollx, so even an impossible scrolly passes unnoticed.
  EXPECT_EQ(kind_of(make("peirce_q", "+shape=horizontal +scrolly=7")), -1);
  struct Case {
    const char* kw;
    const char* params;
    bool inverse;
  };
  // Within peirce_q the inverse depends on the shape: the default diamond and the square have one,
  // while the hemisphere and strip layouts do not.
  const Case cases[] = {{"guyou", "", false},
                        {"adams_hemi", "", false},
                        {"adams_ws1", "", false},
                        {"adams_ws2", "", true},
                        {"peirce_q", "", true},
                        {"peirce_q", "+shape=square", true},
                        {"peirce_q", "+shape=nhemisphere", false},
                        {"peirce_q", "+shape=shemisphere", false},
                        {"peirce_q", "+shape=horizontal", false},
                        {"peirce_q", "+shape=vertical", false}};
  for (const Case& c : cases) {
    auto s = built(c.kw, c.params);
    EXPECT_EQ(s.operation->has_inverse(), c.inverse) << c.kw << c.params;
    if (!c.inverse) {
      EXPECT_EQ(kind_of(s.operation->inv(Coord2{0.1, 0.1})), 21) << c.kw << c.params;
    }
  }
  EXPECT_NE(built("peirce_q").operation->fmt().find("shape: Diamond"), std::string::npos);
}

TEST(Adams, ForwardDomainsAndValues) {
  auto g = built("guyou");
  auto pole = g.operation->fwd(Coord2{0.3, 1.5707963267948966});
  EXPECT_EQ(pole->x, 0);
  // Compared for equality: the pole yields this fixed value whatever the longitude.
  EXPECT_EQ(pole->y, 1.85407);
  EXPECT_EQ(kind_of(g.operation->fwd(Coord2{91 * kDegToRad, 0})), 9);
  EXPECT_TRUE(built("adams_ws1").operation->fwd(Coord2{3, 0.2}).has_value());
  EXPECT_EQ(kind_of(built("adams_hemi").operation->fwd(Coord2{1.6, 0})), 9);
  auto nh = built("peirce_q", "+shape=nhemisphere");
  // The northern hemisphere allows a sliver below the equator for rounding, so -5e-10 passes and
  // -2e-9 does not. The southern shape refuses the equator itself.
  EXPECT_TRUE(nh.operation->fwd(Coord2{0.2, -5e-10}).has_value());
  EXPECT_EQ(kind_of(nh.operation->fwd(Coord2{0.2, -2e-9})), 9);
  EXPECT_EQ(kind_of(built("peirce_q", "+shape=shemisphere").operation->fwd(Coord2{0.2, 0})), 9);
  // Scrolling moves the horizontal layout by whole square widths, wrapping within two of them.
  auto h0 = built("peirce_q", "+shape=horizontal").operation->fwd(Coord2{0.4, 0.3});
  auto h1 = built("peirce_q", "+shape=horizontal +scrollx=0.25").operation->fwd(Coord2{0.4, 0.3});
  ASSERT_TRUE(h0.has_value() && h1.has_value());
  // A scroll of 0.25 should shift x by a quarter of 7.4163, about 1.8541. The remainder removes
  // whole widths, so the check holds whether or not the shifted point wrapped round.
  double moved = std::remainder(h1->x - h0->x - 0.25 * 7.4162987092054875, 7.4162987092054875);
  EXPECT_NEAR(moved, 0, 1e-12);
  EXPECT_EQ(h0->y, h1->y);
}

TEST(Adams, InversesRoundTrip) {
  auto ws2 = built("adams_ws2");
  expect_round_trips(*ws2.operation, {{28.64788975654116, 17.188733853924695}, {-100, 40}, {150, -60}}, 1e-9);
  auto diamond = built("peirce_q");
  auto np = diamond.operation->inv(Coord2{0, 0});
  ASSERT_TRUE(np.has_value());
  // The diamond is centred on the north pole, where longitude is undefined, so only latitude is
  // checked.
  EXPECT_NEAR(np->y, 1.5707963267948966, 1e-9);
  expect_round_trips(*diamond.operation, {{30, 40}, {-120, 20}, {100, -30}, {-20, -50}, {170, 10}}, 1e-9);
  expect_round_trips(*built("peirce_q", "+shape=square").operation, {{30, 40}, {-120, 20}, {100, -30}}, 1e-9);
}

TEST(Lagrng, ValuesErrorsAndRoundTrip) {
  // Bad values of W are kind 0 here, although hammer reports its own as kind 3.
  EXPECT_EQ(kind_of(make("lagrng", "+W=0")), 0);
  EXPECT_EQ(kind_of(make("lagrng", "+W=-1")), 0);
  EXPECT_EQ(kind_of(make("lagrng", "+lat_1=90")), 0);
  auto s = built("lagrng");
  EXPECT_EQ(s.operation->fmt(), "Lagrng { a1: 1.0, a2: 1.0, hrw: 0.25, hw: 1.0, rw: 0.5, w: 2.0 }");
  EXPECT_EQ(s.operation->fwd(Coord2{0.3, 1.5707963267948966})->y, 2);
  EXPECT_EQ(s.operation->fwd(Coord2{0.3, -1.5707963267948966})->y, -2);
  auto e = s.operation->fwd(Coord2{0.5, 0});
  EXPECT_EQ(e->y, 0);
  auto anti = s.operation->fwd(Coord2{3.141592653589793, 0});
  // The antimeridian on the equator lands at x = 2, on the same circle of radius 2 that passes
  // through the pole images at y = 2 and y = -2.
  EXPECT_NEAR(anti->x, 2, 1e-15);
  // This point satisfies x * x + y * y = 4, so it lies on that bounding circle, where the inverse
  // refuses to answer.
  EXPECT_EQ(kind_of(s.operation->inv(Coord2{2 * std::cos(0.3), 2 * std::sin(0.3)})), 9);
  expect_round_trips(*s.operation, {{10, 20}, {-150, 70}, {100, -45}}, 1e-10);
  expect_round_trips(*built("lagrng", "+W=1.5 +lat_1=20").operation, {{10, 20}, {-80, -45}}, 1e-10);
}

}  // namespace
}  // namespace meridra::projections::testing
