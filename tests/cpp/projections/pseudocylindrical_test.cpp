// The pseudocylindrical family: keyword table, constructor checks, round trips over the whole map and
// the reference values that pin each formula.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support.hpp"
#include "compiler/compile.hpp"
#include "compiler/step_factors.hpp"
#include "engine/core/pj.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

// A row of the keyword table; inverse is what has_inverse must report for the built operation.
struct KeywordCase {
  const char* keyword;
  const char* params;  // the parameters a keyword cannot do without
  bool inverse;
};

// The table is built on the first call and then shared by the tests through a constant reference.
// Three rows have no inverse: urm5, boggs and denoy.
const std::vector<KeywordCase>& pseudocylindrical_keywords() {
  static const std::vector<KeywordCase> cases = {
      {"oea", "+n=1 +m=2", true}, {"moll", "", true},      {"sinu", "", true},      {"eck1", "", true},
      {"eck2", "", true},         {"eck3", "", true},      {"wag6", "", true},      {"kav7", "", true},
      {"eck4", "", true},         {"eck5", "", true},      {"eck6", "", true},      {"wag2", "", true},
      {"wag3", "", true},         {"wag4", "", true},      {"wag5", "", true},      {"urm5", "+n=0.8", false},
      {"wag1", "", true},         {"kav5", "", true},      {"fouc", "", true},      {"nell", "", true},
      {"robin", "", true},        {"putp1", "", true},     {"wink1", "", true},     {"wink2", "", true},
      {"weren", "", true},        {"boggs", "", false},    {"collg", "", true},     {"crast", "", true},
      {"denoy", "", false},       {"fahey", "", true},     {"loxim", "", true},     {"mbt_s", "", true},
      {"putp2", "", true},        {"putp3", "", true},     {"putp5", "", true},     {"putp6", "", true},
      {"urmfps", "+n=0.5", true}, {"hatano", "", true},    {"mbtfpp", "", true},    {"mbtfpq", "", true},
      {"nell_h", "", true},       {"mbtfps", "", true},    {"fouc_s", "", true},    {"putp3p", "", true},
      {"putp4p", "", true},       {"putp5p", "", true},    {"putp6p", "", true},    {"eqearth", "", true},
      {"qua_aut", "", true},      {"foucaut", "", true},   {"mbt_fps", "", true},   {"gn_sinu", "+m=0.5 +n=1.5", true},
      {"natearth", "", true},     {"natearth2", "", true}, {"foucaut_s", "", true},
  };
  return cases;
}

// A grid over the map, kept off the poles where longitude is undefined.
std::vector<Coord2> map_grid(double max_lat) {
  // For max_lat 84 the latitudes run -84, -70 and so on to 84 (13 rows) and the longitudes -175 to
  // 175 (11 columns), which makes 143 points in degrees. The 1e-9 keeps the last row when repeated
  // addition lands slightly above max_lat. max_lat must be positive, because a step of 0 would
  // never end the loop.
  std::vector<Coord2> pts;
  for (double lat = -max_lat; lat <= max_lat + 1e-9; lat += max_lat / 6)
    for (double lon = -175; lon <= 175; lon += 35) pts.push_back({lon, lat});
  return pts;
}

// Every keyword builds, reports its inverse as the table says, and only moll and sinu carry a twin.
TEST(Pseudocylindrical, EveryKeywordBuildsWithItsDefaults) {
  // Adding or removing a row means changing this number too, so a row cannot vanish unnoticed.
  ASSERT_EQ(pseudocylindrical_keywords().size(), 55u);
  for (const KeywordCase& c : pseudocylindrical_keywords()) {
    engine::OperationSetup s = built(c.keyword, c.params);
    // Fatal on purpose: the lines below dereference the operation.
    ASSERT_TRUE(s.operation) << c.keyword;
    EXPECT_EQ(s.operation->has_inverse(), c.inverse) << c.keyword;
    std::string kw = c.keyword;
    EXPECT_EQ(bool(s.ad), kw == "moll" || kw == "sinu") << kw;
    EXPECT_FALSE(s.lam0 || s.x0 || s.y0 || s.k0 || s.phi0) << kw;
    EXPECT_EQ(s.left, engine::IoUnits::Radians);
    EXPECT_EQ(s.right, engine::IoUnits::Classic);
    // Without an inverse the call must answer with error kind 21 instead of returning a point.
    if (!c.inverse) {
      EXPECT_EQ(kind_of(s.operation->inv(Coord2{0.1, 0.1})), 21) << kw;
    }
  }
}

// Forward then inverse returns each point to 1e-9 degrees over the whole map.
TEST(Pseudocylindrical, RoundTripsOverTheMap) {
  // Tolerances are in radians: 1e-9 degrees is about 1.7e-11, while the 1e-8 used for the looser
  // keywords is about 5.7e-7 degrees.
  constexpr double tol = 1e-9 * kDegToRad;
  for (const KeywordCase& c : pseudocylindrical_keywords()) {
    if (!c.inverse) continue;
    std::string kw = c.keyword;
    if (kw == "oea") continue;  // an oblique map: covered on its own below
    // Putnins P4' and Werenskiold I store their forward and inverse factors to nine digits, which are
    // not exact reciprocals; Winkel II's numerical inverse stops at a residual of 1e-10.
    double kw_tol = kw == "putp4p" || kw == "weren" ? 1e-8 : kw == "wink2" ? 1e-9 : tol;
    SCOPED_TRACE(kw);
    engine::OperationSetup s = built(c.keyword, c.params);
    expect_round_trips(*s.operation, map_grid(84), kw_tol);
  }
  // The loop leaves the ellipsoid at built's default, so these two keywords run again on WGS84,
  // with eqearth taken closer to the poles, to 89 degrees.
  engine::OperationSetup sinu = built("sinu", "", wgs84());
  expect_round_trips(*sinu.operation, map_grid(84), tol);
  engine::OperationSetup eqearth = built("eqearth", "", wgs84());
  expect_round_trips(*eqearth.operation, map_grid(89), tol);
}

TEST(Pseudocylindrical, OblatedEqualAreaRoundTrips) {
  engine::OperationSetup s = built("oea", "+n=1 +m=2 +theta=20 +lat_0=10");
  // The longitudes are -55, -40, -25, -10, 5, 20, 35 and 50. None is 0, so the centre at latitude
  // 10 is missed even though 10 is among the latitudes.
  std::vector<Coord2> pts;
  // The arc cosine of the centre distance loses half the digits at the centre itself: keep off it.
  for (double lat = -50; lat <= 50; lat += 10)
    for (double lon = -55; lon <= 60; lon += 15) pts.push_back({lon, lat});
  expect_round_trips(*s.operation, pts, 1e-9 * kDegToRad);
}

TEST(Pseudocylindrical, KeywordsMatchExactly) {
  // Upper case, a trailing space, a shortened name and longer names must each miss the table,
  // which shows as error kind 0.
  for (const char* kw : {"MOLL", "moll ", "mol", "robinson", "sinusoidal"}) {
    EXPECT_EQ(kind_of(make(kw)), 0) << kw;
  }
}

// A construction that must fail, with the error kind it must fail with.
struct BuildError {
  const char* keyword;
  const char* params;
  int kind;
};

TEST(Pseudocylindrical, ConstructorChecks) {
  // For urmfps, fouc_s, foucaut_s, gn_sinu, urm5 and loxim, kind 2 stands for a required parameter
  // left out and kind 3 for a value out of range. oea differs: a missing and a zero parameter both
  // give 9. The nan row needs a range test that also fails when the comparison is unordered, and
  // 1.0000001 sits just past the largest n that urmfps accepts.
  const BuildError cases[] = {
      {"urmfps", "", 2},          {"urmfps", "+n=0", 3},           {"urmfps", "+n=1.0000001", 3},
      {"fouc_s", "+n=1.5", 3},    {"fouc_s", "+n=-0.1", 3},        {"foucaut_s", "+n=nan", 3},
      {"gn_sinu", "+n=1", 2},     {"gn_sinu", "+m=1", 2},          {"gn_sinu", "+m=-1 +n=1", 3},
      {"gn_sinu", "+m=1 +n=0", 3}, {"urm5", "", 2},                {"urm5", "+n=2", 3},
      {"oea", "+m=1", 9},         {"oea", "+n=1", 9},              {"oea", "+n=1 +m=0", 9},
      {"loxim", "+lat_1=90", 3},
  };
  for (const BuildError& c : cases) EXPECT_EQ(kind_of(make(c.keyword, c.params)), c.kind) << c.keyword << c.params;
}

TEST(Pseudocylindrical, ConstructorsStoreTheirConstants) {
  // Equal text here means that the two keywords build the same operation with the same constants.
  // The strings below also fix the ends of the accepted ranges: n may be 0 or 1 for fouc_s, and m
  // may be 0 for gn_sinu.
  EXPECT_EQ(built("fouc").operation->fmt(), built("foucaut").operation->fmt());
  EXPECT_EQ(built("fouc_s").operation->fmt(), "FoucS { n: 0.0, n1: 1.0 }");
  EXPECT_EQ(built("fouc_s", "+n=1").operation->fmt(), "FoucS { n: 1.0, n1: 0.0 }");
  EXPECT_EQ(built("urmfps", "+n=1").operation->fmt(), "Urmfps { n: 1.0, c_y: 1.139753528477 }");
  EXPECT_EQ(built("gn_sinu", "+m=0 +n=1").operation->fmt(), "GnSinu { m: 0.0, n: 1.0, c_x: 1.0, c_y: 1.0 }");
  // With n 0.5 and m 1.0, rmn is 1 / (0.5 * 1.0) = 2.0.
  EXPECT_EQ(built("urm5", "+n=0.5").operation->fmt(), "Urm5 { n: 0.5, m: 1.0, rmn: 2.0, q3: 0.0 }");
  EXPECT_EQ(built("kav7").operation->fmt(), "Eck3 { c_x: 0.8660254037844, c_y: 1.0, a: 0.0, b: 0.3039635509270133 }");
}

// Robinson: the table's own reference values.
TEST(Pseudocylindrical, RobinsonValues) {
  engine::OperationSetup s = built("robin");
  // Robinson's table has a row every 5 degrees, so 37.5 lies midway between two rows and tests the
  // interpolation, not just a stored row.
  auto xy = s.operation->fwd(Coord2{0.3, 37.5 * kDegToRad});
  ASSERT_TRUE(xy.has_value());
  EXPECT_NEAR(xy->x, 0.23746990855917, 1e-13);
  EXPECT_NEAR(xy->y, 0.62874290781517, 1e-13);
  auto back = s.operation->inv(*xy);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->x, 0.3, 1e-15);
  EXPECT_NEAR(back->y, 37.5 * kDegToRad, 1e-15);

  auto eq = s.operation->fwd(Coord2{1, 0});
  EXPECT_DOUBLE_EQ(eq->x, 0.8487);
  EXPECT_LT(eq->y, 0);  // row 0's c0 is a tiny negative number
  EXPECT_NEAR(eq->y, -7.04e-18, 1e-19);

  // The pole is a line, not a point: at y 1.3523 the x factor is still about 0.532 of the
  // equator's.
  auto pole = s.operation->fwd(Coord2{1, kHalfPi});
  EXPECT_NEAR(pole->y, 1.3523, 1e-12);
  EXPECT_NEAR(pole->x, 0.8487 * 0.5321999788284302, 1e-12);
  // At the full height the inverse must return exactly a quarter turn, and it undoes x with the
  // same polar factor.
  auto polar_inv = s.operation->inv(Coord2{0.5, -1.3523});
  ASSERT_TRUE(polar_inv.has_value());
  EXPECT_EQ(polar_inv->y, -kHalfPi);
  EXPECT_DOUBLE_EQ(polar_inv->x, 0.5 / 0.8487 / 0.5321999788284302);
  // A y beyond the pole by 5e-7 of its value is taken as rounding and accepted; an excess of 1e-5
  // is an error.
  EXPECT_TRUE(s.operation->inv(Coord2{0, 1.3523 * 1.0000005}).has_value());
  EXPECT_EQ(kind_of(s.operation->inv(Coord2{0, 1.3523 * 1.00001})), 9);
  EXPECT_EQ(kind_of(s.operation->fwd(Coord2{0, NAN})), 9);
  // On the equator x 4 means 4 / 0.8487, about 4.71 radians, which is more than pi.
  EXPECT_EQ(kind_of(s.operation->inv(Coord2{4, 0})), 9);  // beyond the antimeridian
}

// Domain limits and fixed points that the formulas define.
TEST(Pseudocylindrical, DomainEdges) {
  auto moll = built("moll");
  auto pole = moll.operation->fwd(Coord2{1, kHalfPi});
  ASSERT_TRUE(pole.has_value());
  EXPECT_NEAR(pole->x, 0, 1e-5);
  EXPECT_NEAR(pole->y, 1.4142135623730951, 1e-10);
  // Mollweide's pole is a single point at x 0, so x 0.1 at that height is off the map.
  EXPECT_EQ(kind_of(moll.operation->inv(Coord2{0.1, 1.4142135623730951})), 9);
  // The limit is strict: x for a longitude of exactly pi is refused, while 3.14159, just inside
  // it, is accepted.
  EXPECT_EQ(kind_of(moll.operation->inv(Coord2{0.9003163161571062 * kPi, 0})), 9);
  EXPECT_TRUE(moll.operation->inv(Coord2{0.9003163161571062 * 3.14159, 0}).has_value());

  auto eck4 = built("eck4");
  // This y is the height of the pole line, where the x factor is half of the equator's
  // 0.8444764006315424. The latitude must come out exact, and x 0.3 gives a longitude of about
  // 0.71.
  auto e4 = eck4.operation->inv(Coord2{0.3, 1.3265004281770023});
  ASSERT_TRUE(e4.has_value());
  EXPECT_EQ(e4->y, kHalfPi);
  EXPECT_DOUBLE_EQ(e4->x, 0.3 / 0.4222382003157712);
  // A longitude 2e-10 past pi is refused, while 5e-11 past it is pulled back to exactly pi. A
  // change to the tolerance has to stay between these two.
  EXPECT_EQ(kind_of(eck4.operation->inv(Coord2{0.8444764006315424 * (kPi + 2e-10), 0})), 9);
  auto clamped = eck4.operation->inv(Coord2{0.8444764006315424 * (kPi + 5e-11), 0});
  ASSERT_TRUE(clamped.has_value());
  EXPECT_EQ(clamped->x, kPi);

  auto sinu = built("sinu", "", wgs84());
  // The forward supplies the height of the pole on the ellipsoid. A hair above it, the inverse
  // gives longitude 0 whatever x says; a thousandth above it, the point is refused.
  auto quadrant = sinu.operation->fwd(Coord2{0, kHalfPi});
  ASSERT_TRUE(quadrant.has_value());
  EXPECT_EQ(sinu.operation->inv(Coord2{0.1, quadrant->y * (1 + 1e-13)})->x, 0);
  EXPECT_EQ(kind_of(sinu.operation->inv(Coord2{0.1, quadrant->y * 1.001})), 9);

  // For n 0.5 the pole lies at y 0.5 * pi / 2 + 0.5, about 1.285, and is a single point, so x 0.1
  // has no inverse there.
  EXPECT_EQ(kind_of(built("fouc_s", "+n=0.5").operation->inv(Coord2{0.1, 0.5 * kHalfPi + 0.5})), 9);
  // Scaled by the constant, y becomes the argument of an arc sine. An excess of 2e-6 over 1 is an
  // error, and 5e-7 is tolerated.
  EXPECT_EQ(kind_of(built("mbtfpq").operation->inv(Coord2{0, (1 + 2e-6) / 0.533402096794177})), 9);
  EXPECT_TRUE(built("mbtfpq").operation->inv(Coord2{0, (1 + 5e-7) / 0.533402096794177}).has_value());
  EXPECT_EQ(kind_of(built("eck6").operation->fwd(Coord2{0, NAN})), 9);

  // At this y the latitude is the pole, so the given x of 0.4 is dropped and the longitude is 0.
  auto fahey = built("fahey").operation->inv(Coord2{0.4, 1.819152});
  EXPECT_EQ(fahey->x, 0);
  EXPECT_NEAR(fahey->y, kHalfPi, 1e-15);

  auto boggs = built("boggs").operation->fwd(Coord2{1, -kHalfPi});
  EXPECT_EQ(boggs->x, 0);
  EXPECT_DOUBLE_EQ(boggs->y, 0.49931 * (-kHalfPi - 1.4142135623730951));

  // This takes x at the antimeridian from the forward; an excess of 1e-10 of its value must then
  // come back as exactly pi, not as an error.
  auto eqearth = built("eqearth").operation->fwd(Coord2{kPi, 0});
  EXPECT_DOUBLE_EQ(eqearth->x, kPi / (0.8660254037844386 * 1.340264));
  auto eq_edge = built("eqearth").operation->inv(Coord2{eqearth->x * (1 + 1e-10), 0});
  EXPECT_EQ(eq_edge->x, kPi);

  auto w2 = built("wink2");
  // Winkel II is inverted numerically, so a point far off the map must end in an error and the
  // origin must come back as exact zeros.
  EXPECT_EQ(kind_of(w2.operation->inv(Coord2{10, 10})), 9);
  auto origin = w2.operation->inv(Coord2{0, 0});
  EXPECT_EQ(origin->x, 0);
  EXPECT_EQ(origin->y, 0);
}

// Values the formulas fix exactly on the equator, the central meridian and the poles.
TEST(Pseudocylindrical, FixedPoints) {
  // A point in radians with the planar point it must map to. EXPECT_NEAR with a tol of 0 demands
  // exact equality, so tol is above 0 only where rounding or iteration gets in.
  struct Fixed {
    const char* keyword;
    const char* params;
    double lam, phi, x, y;
    double tol;
  };
  const double q = std::sqrt(2.0);
  // Most rows use a longitude of 1 or 0.4, so x shows the scale of the parallel directly. For eck1
  // at the pole, 1 - 0.3183098861837907 * pi / 2 is 0.5, half the equator's length. For urm5,
  // asin(0.5 * sin(0.2)) is about 0.0995, which gives x about 0.398 and y about 0.199. The rows
  // for eck4 and putp2 at the pole get 1e-7, the loosest tolerance here.
  const Fixed cases[] = {
      {"sinu", "", 1, 0.5, std::cos(0.5), 0.5, 0},
      {"gn_sinu", "+m=0 +n=1", 1, 0.5, std::cos(0.5), 0.5, 0},
      {"eck1", "", 1, kHalfPi, 0.9213177319235613 * (1 - 0.3183098861837907 * kHalfPi), 0.9213177319235613 * kHalfPi,
       0},
      {"eck3", "", 1, kHalfPi, 0.4222382003157712, 0.8444764006315424 * kHalfPi, 1e-15},
      {"wag6", "", 1, kHalfPi, 0.5, kHalfPi, 1e-15},
      {"putp1", "", 1, 0, 1.8949 * 0.5, 0, 0},
      {"eck4", "", 1, kHalfPi, 0.4222382003157712 * (1 + std::cos(kHalfPi)), 1.3265004281770023, 1e-7},
      {"wag3", "", 1, 0, 1, 0, 0},
      {"putp2", "", 1, kHalfPi, 0, 1.71848 * std::sin(kPi / 3), 1e-7},
      {"putp5p", "", 1, 0, 1.01346, 0, 0},
      {"putp6", "", 1, 0, 1.01346 * (2.0 - 1), 0, 1e-15},
      {"fouc", "", 0.4, 0, 0.4, 0, 0},
      {"fouc", "", 0.4, kHalfPi, 0, 2, 1e-15},
      {"qua_aut", "", 0.4, kHalfPi, 0, q, 1e-15},
      {"fouc_s", "+n=1", 0.4, 0.3, 0.4 * std::cos(0.3), 0.3, 0},
      {"loxim", "", 0.4, 0, 0.4, 0, 0},
      {"loxim", "", 0.4, kHalfPi, 0, kHalfPi, 0},
      {"collg", "", 0.4, kHalfPi, 0, 1.772453850905516, 1e-15},
      {"hatano", "", 0.4, 0, 0.85 * 0.4, 0, 0},
      {"wink2", "", 0.4, 0, 0.4, 0, 0},
      {"nell_h", "", 0.4, 0, 0.4, 0, 0},
      {"denoy", "", 0, 0.3, 0, 0.3, 0},
      {"urm5", "+n=0.5", 0.4, 0.2, 0.4 * std::cos(std::asin(0.5 * std::sin(0.2))), std::asin(0.5 * std::sin(0.2)) / 0.5,
       1e-15},
      {"oea", "+n=1 +m=2", 0, 0, 0, 0, 0},
  };
  for (const Fixed& c : cases) {
    engine::OperationSetup s = built(c.keyword, c.params);
    auto xy = s.operation->fwd(Coord2{c.lam, c.phi});
    ASSERT_TRUE(xy.has_value()) << c.keyword;
    EXPECT_NEAR(xy->x, c.x, c.tol) << c.keyword << " " << c.lam << " " << c.phi;
    EXPECT_NEAR(xy->y, c.y, c.tol) << c.keyword << " " << c.lam << " " << c.phi;
  }
  // Inverses at the same kind of points.
  auto moll_pole = built("moll").operation->inv(Coord2{0, -1.4142135623730951});
  EXPECT_EQ(moll_pole->x, 0);
  EXPECT_EQ(moll_pole->y, -kHalfPi);
  // On the equator the inverse only divides by the x constant, so 0.3 gives about 0.342.
  auto urmfps = built("wag1").operation->inv(Coord2{0.3, 0});
  EXPECT_DOUBLE_EQ(urmfps->x, 0.3 / 0.8773826753);
  auto collg = built("collg").operation->inv(Coord2{0, 1.772453850905516});
  EXPECT_EQ(collg->x, 0);
  // The latitude comes from an arc sine near 1, where rounding of 1e-16 grows to about 1e-8, hence
  // the wide tolerance.
  EXPECT_NEAR(collg->y, kHalfPi, 1e-7);
  auto putp2 = built("putp2").operation->inv(Coord2{0.3, 0});
  EXPECT_DOUBLE_EQ(putp2->x, 0.3 / (0.5 * 1.8949));
  // The southern half must mirror the northern one exactly, bit for bit.
  auto eck2 = built("eck2").operation->fwd(Coord2{0.3, -0.3});
  EXPECT_EQ(eck2->y, -built("eck2").operation->fwd(Coord2{0.3, 0.3})->y);
}

// Twins of Mollweide and the spherical sinusoidal agree with the plain forward; the ellipsoidal
// sinusoidal has none.
TEST(Pseudocylindrical, MollweideAndSinusoidalTwins) {
  auto moll = built("moll");
  ASSERT_TRUE(moll.ad);
  for (double phi : {-1.2, -0.3, 0.0, 0.7, kHalfPi}) {
    // Dual::first and Dual::second mark the longitude and the latitude as the two variables, so d2
    // of a result is its derivative by latitude. The values must equal the plain forward exactly,
    // at the pole as well.
    auto d = moll.ad->fwd_dual(Dual::first(0.4), Dual::second(phi));
    auto p = moll.operation->fwd(Coord2{0.4, phi});
    ASSERT_TRUE(d && p);
    EXPECT_EQ(d->x.v, p->x);
    EXPECT_EQ(d->y.v, p->y);
    // The pole is left out because phi + 1e-7 would step past it. Dividing by 1e-7 magnifies the
    // errors of the two forwards ten million times, which is why 1e-5 is allowed.
    if (std::fabs(phi) < 1.5) {
      auto up = moll.operation->fwd(Coord2{0.4, phi + 1e-7});
      EXPECT_NEAR(d->y.d2, (up->y - p->y) / 1e-7, 1e-5);
      // Constants carry no derivatives, so this checks only the values of the twin's inverse.
      auto inv = moll.ad->inv_dual(Dual::constant(p->x), Dual::constant(p->y));
      ASSERT_TRUE(inv.has_value());
      EXPECT_NEAR(inv->y.v, phi, 1e-10);
      EXPECT_NEAR(inv->x.v, 0.4, 1e-10);
    }
  }
  auto sinu = built("sinu");
  // Here x is lam * cos(phi) with lam 1, so its derivative by latitude at 0.5 is -sin(0.5).
  auto d = sinu.ad->fwd_dual(Dual::first(1), Dual::second(0.5));
  EXPECT_EQ(d->x.v, std::cos(0.5));
  EXPECT_EQ(d->x.d2, -std::sin(0.5));
  auto ell = built("sinu", "", wgs84());
  // On the ellipsoid the twin object is still present, but its forward gives an error and its
  // inverse gives kind 18. Code that finds ad set still has to check each result.
  EXPECT_FALSE(ell.ad->fwd_dual(Dual::first(1), Dual::second(0.5)).has_value());
  EXPECT_EQ(ell.ad->inv_dual(Dual::first(1), Dual::second(0.5)).error().code(), 18);
}

// The step keeps a twin only where it agrees with the plain forward: Mollweide and the spherical
// sinusoidal; the ellipsoidal sinusoidal's twin refuses and is dropped.
TEST(DualForms, StepKeepsAgreeingTwins) {
  // An operation text, and whether checked_companion must return a twin for its compiled step.
  struct TwinCase {
    const char* text;
    bool kept;
  };
  // The two false rows have different causes: sinu on WGS84 has a twin that refuses, while wag4
  // never carries one.
  for (TwinCase c : {TwinCase{"+proj=moll +R=6371000", true}, TwinCase{"+proj=sinu +R=6371000", true},
                     TwinCase{"+proj=sinu +ellps=WGS84", false}, TwinCase{"+proj=wag4 +R=1", false}}) {
    auto pj = engine::operation_from_proj_string(c.text);
    ASSERT_TRUE(pj.has_value()) << c.text;
    EXPECT_EQ(bool(engine::checked_companion(*pj)), c.kept) << c.text;
  }
}

// The dual latitude helpers: the spherical limit of qsfn_dual covers an eccentricity that is not a
// number, and both agree with the plain functions in value.
TEST(DualForms, LatitudeHelpers) {
  // s holds sin(0.6) as its value and cos(0.6) as its derivative by latitude.
  Dual s = sin(Dual::second(0.6));
  // The result must be exactly 2 * sin(phi), about 1.129 here, with 2 * cos(phi) as its
  // derivative. An eccentricity as small as 5e-8 must already count as a sphere.
  for (double e : {0.0, 5e-8, std::nan("")}) {
    Dual q = qsfn_dual(s, e, 1);
    EXPECT_EQ(q.v, 2 * s.v) << e;
    EXPECT_EQ(q.d2, 2 * s.d2) << e;
  }
  const double e = 0.08181919084262149, one_es = 1 - e * e;
  Dual q = qsfn_dual(s, e, one_es);
  EXPECT_NEAR(q.v, engine::qsfn(s.v, e, one_es), 1e-15);
  // The sine is taken again at the shifted latitude, so the difference quotient covers the whole
  // chain from latitude to result.
  Dual up = qsfn_dual(sin(Dual::second(0.6 + 1e-7)), e, one_es);
  EXPECT_NEAR(q.d2, (up.v - q.v) / 1e-7, 1e-6);
  // Both hemispheres and the equator are compared, by value only; the derivative of tsfn_dual is
  // not tested here.
  for (double phi : {-0.7, 0.0, 0.7}) {
    Dual p = Dual::second(phi);
    Dual t = tsfn_dual(p, sin(p), e);
    EXPECT_NEAR(t.v, engine::tsfn(phi, std::sin(phi), e), 1e-15) << phi;
  }
}

}  // namespace
}  // namespace meridra::projections::testing
