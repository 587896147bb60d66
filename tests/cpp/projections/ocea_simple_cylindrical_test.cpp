#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

const std::vector<Coord2> kWorld = {{0, 0}, {10, 20}, {-170, -60}, {179, 85}, {-45, -89}, {120, 45}};

TEST(SimpleCylindrical, RoundTripsAndHaveInverses) {
  for (const char* kw : {"mill", "gall", "cc", "times", "comill", "patterson"}) {
    engine::OperationSetup s = built(kw);
    ASSERT_TRUE(s.operation);
    EXPECT_TRUE(s.operation->has_inverse()) << kw;
    EXPECT_FALSE(s.ad);
    expect_round_trips(*s.operation, kWorld, 1e-10);
  }
  EXPECT_EQ(built("patterson").operation->fmt(), "Patterson");
  EXPECT_EQ(built("mill").operation->fmt(), "Mill");
}

TEST(SimpleCylindrical, KnownValues) {
  struct Case {
    const char* kw;
    double lam, phi, x, y;
  };
  const Case cases[] = {
      {"mill", 1, 0.5, 1, 1.25 * std::log(std::tan(0.7853981633974483 + 0.2))},
      {"gall", 1, 0.5, 0.7071067811865476, 1.7071067811865475 * std::tan(0.25)},
      {"cc", -1, 0.5, -1, std::tan(0.5)},
      {"patterson", 0.3, 0, 0.3, 0},
      {"comill", 0, 1, 0, 0.9902 + 0.1604 - 0.03054},
  };
  for (const Case& c : cases) {
    auto r = built(c.kw).operation->fwd(Coord2{c.lam, c.phi});
    ASSERT_TRUE(r.has_value()) << c.kw;
    EXPECT_NEAR(r->x, c.x, 1e-15) << c.kw;
    EXPECT_NEAR(r->y, c.y, 1e-15) << c.kw;
  }
}

// The Newton inverses: Patterson starts from the unclamped northing, compact Miller from the clamped one;
// both converge to the pole's latitude for a northing beyond the pole and fail on NaN.
TEST(SimpleCylindrical, NewtonInversesClampAndFail) {
  auto pat = built("patterson");
  auto r = pat.operation->inv(Coord2{0, 2});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(pat.operation->fwd(Coord2{0, r->y})->y, 1.790857183, 1e-10);
  EXPECT_NEAR(r->y, 1.5707963267948966, 1e-6);
  EXPECT_TRUE(pat.operation->inv(Coord2{0, 10000}).has_value());
  EXPECT_EQ(kind_of(pat.operation->inv(Coord2{0, 100000})), 9);
  EXPECT_EQ(kind_of(pat.operation->inv(Coord2{0, std::nan("")})), 9);
  auto com = built("comill");
  r = com.operation->inv(Coord2{0, 2});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(com.operation->fwd(Coord2{0, r->y})->y, 1.8850208335653647, 1e-10);
  EXPECT_EQ(kind_of(com.operation->inv(Coord2{0, std::nan("")})), 9);
}

TEST(SimpleCylindrical, DomainLimits) {
  auto cc = built("cc");
  EXPECT_EQ(kind_of(cc.operation->fwd(Coord2{0, 1.5707963267948966 - 1e-11})), 9);
  auto far = cc.operation->fwd(Coord2{0, 1.5707963267948966 - 1e-9});
  ASSERT_TRUE(far.has_value());
  EXPECT_GT(far->y, 1e8);
  auto tcc = built("tcc");
  EXPECT_EQ(kind_of(tcc.operation->fwd(Coord2{1.5707963267948966, 0})), 9);
  auto t = tcc.operation->fwd(Coord2{0.3, 0.4});
  ASSERT_TRUE(t.has_value());
  double b = std::cos(0.4) * std::sin(0.3);
  EXPECT_NEAR(t->x, b / std::sqrt(1 - b * b), 1e-15);
  EXPECT_NEAR(t->y, std::atan2(std::tan(0.4), std::cos(0.3)), 1e-15);
}

// The transverse central cylindrical has no inverse: it says so, and an inverse asked anyway is kind 21
// in every dimension.
TEST(SimpleCylindrical, TccHasNoInverse) {
  auto tcc = built("tcc");
  EXPECT_FALSE(tcc.operation->has_inverse());
  EXPECT_EQ(kind_of(tcc.operation->inv(Coord2{0.1, 0.1})), 21);
  EXPECT_EQ(tcc.operation->inv3d(engine::Coord3{0.1, 0.1, 0}).error().code(), 21);
  EXPECT_EQ(tcc.operation->inv4d(engine::Coord4{0.1, 0.1, 0, 0}).error().code(), 21);
  auto f4 = tcc.operation->fwd4d(engine::Coord4{0.1, 0.1, 7, 8});
  ASSERT_TRUE(f4.has_value());
  EXPECT_EQ(f4->z, 7);
  EXPECT_EQ(f4->t, 8);
}

TEST(Ocea, ParametersAndOverride) {
  EXPECT_EQ(kind_of(make("ocea")), 2);
  EXPECT_EQ(kind_of(make("ocea", "+lat_1=10")), 2);
  // Azimuth form, alpha 0 on the equator: the pole at lonc + pi/2, the central meridian at lonc + pi.
  auto s = built("ocea", "+alpha=0 +lonc=10");
  ASSERT_TRUE(s.lam0.has_value());
  EXPECT_NEAR(*s.lam0, 3.141592653589793 + 10 * kDegToRad, 1e-15);
  EXPECT_FALSE(s.k0 || s.x0 || s.y0 || s.phi0);
  // Two-point form with lat_1 on the equator: the pole is at a pole.
  auto t = built("ocea", "+lat_1=0 +lat_2=30 +lon_2=40");
  std::string text = t.operation->fmt();
  EXPECT_TRUE(text.find("sinphi: -1.0,") != std::string::npos || text.find("sinphi: 1.0,") != std::string::npos)
      << text;
}

TEST(Ocea, RoundTripsAndDomain) {
  for (const char* params : {"+alpha=35 +lonc=-20 +lat_0=40 +k_0=0.9", "+lat_1=20 +lon_1=-30 +lat_2=50 +lon_2=40",
                             "+lat_1=10 +lon_1=-90 +lat_2=50 +lon_2=40"}) {
    auto s = built("ocea", params);
    expect_round_trips(*s.operation, {{0, 0}, {30, 20}, {-60, -40}, {80, 70}, {-10, 5}}, 1e-10);
  }
  auto s = built("ocea", "+alpha=35 +lonc=-20 +lat_0=40");
  EXPECT_EQ(kind_of(s.operation->fwd(Coord2{1.5707963267948966, 0.1})), 9);
  // Beyond the northing of the pole no NaN arises: either a domain error or a longitude of +-pi/2.
  auto far = s.operation->inv(Coord2{0.2, 5});
  if (far) {
    EXPECT_FALSE(std::isnan(far->x));
  }
}

}  // namespace
}  // namespace meridra::projections::testing
