// Lambert conformal, Albers and Lambert equal-area, equidistant and polyconic conics, Krovak and the
// Colombia urban projection: construction rules, special points and domain failures.
#include <cmath>
#include <utility>

#include "compiler/compile.hpp"
#include "engine/core/angles.hpp"
#include "projection_harness.hpp"
#include "projections/aea.hpp"
#include "projections/col_urban.hpp"
#include "projections/eqdc.hpp"
#include "projections/krovak.hpp"
#include "projections/lcc.hpp"

namespace meridra::projections::testing {
namespace {

using engine::kHalfPi;

TEST(ConicConstruction, AcceptedAndRefusedParameters) {
  const KindCase cases[] = {
      {"+proj=lcc +ellps=GRS80", 3},  // no parallel at all: both are 0
      {"+proj=lcc +lat_0=45 +ellps=GRS80", -1},
      {"+proj=lcc +lat_1=30 +lat_2=-30 +ellps=GRS80", 3},
      {"+proj=lcc +lat_1=90 +ellps=GRS80", 3},
      {"+proj=lcc +lat_1=30 +lat_2=90 +ellps=GRS80", 3},
      {"+proj=lcca +ellps=GRS80", 3},
      {"+proj=aea +lat_1=20 +lat_2=-20 +ellps=GRS80", 3},
      {"+proj=aea +lat_1=91 +ellps=GRS80", 3},
      {"+proj=aea +lat_1=20 +ellps=GRS80", -1},
      {"+proj=leac +lat_1=-90 +ellps=GRS80", 3},
      {"+proj=leac +lat_1=90 +south +ellps=GRS80", 3},
      {"+proj=leac +lat_1=91 +ellps=GRS80", 3},
      {"+proj=eqdc +lat_1=10 +lat_2=-10 +ellps=GRS80", 3},
      {"+proj=eqdc +lat_1=95 +ellps=GRS80", 3},
      {"+proj=rpoly +R=1", -1},
      {"+proj=krovak +lat_0=0 +ellps=bessel", -1},
      {"+proj=col_urban +lat_0=90 +ellps=GRS80", -1},
  };
  for (const KindCase& c : cases) EXPECT_EQ(build_error_kind(c.text), c.kind) << c.text;
}

TEST(EqualAreaConic, OriginWithoutRadiusIsRefused) {
  // An origin latitude that overflows to infinity leaves no radius for the origin (the square root of
  // NaN): refused at construction instead of turning every point into NaN.
  EXPECT_EQ(build_error_kind("+proj=aea +lat_1=30 +lat_2=50 +lat_0=1e400 +ellps=GRS80"), 3);
  EXPECT_EQ(build_error_kind("+proj=aea +lat_1=30 +lat_2=50 +lat_0=1e400 +R=1"), 3);
  EXPECT_EQ(build_error_kind("+proj=leac +lat_1=30 +lat_0=1e400 +ellps=GRS80"), 3);
  // An origin at the pole that the cone touches is its apex (radicand zero up to rounding): it builds
  // with rho0 = 0 and maps points.
  for (const char* text : {"+proj=aea +lat_1=-80 +lat_2=90 +lat_0=90 +R=1",
                           "+proj=aea +lat_1=40 +lat_2=-90 +lat_0=-90 +R=1",
                           "+proj=leac +lat_1=30 +lat_0=90 +ellps=GRS80"}) {
    auto p = make(text);
    ASSERT_TRUE(p) << text;
    const Aea* s = p->state<Aea>() ? p->state<Aea>() : p->state<Leac>();
    EXPECT_EQ(s->rho0, 0) << text;
    auto xy = p->fwd(0.2, 0.3);
    ASSERT_TRUE(xy.ok()) << text;
    auto lp = p->inv(xy->x, xy->y);
    EXPECT_NEAR(lp->x, 0.2, 1e-12) << text;
    EXPECT_NEAR(lp->y, 0.3, 1e-12) << text;
  }
}

TEST(LambertConformalConic, ParallelsApexAndOrigin) {
  // Only lat_1: the origin sits on the standard parallel.
  auto one = make("+proj=lcc +lat_1=40 +ellps=GRS80");
  auto at = one->fwd(0, 40 * kDegToRad);
  EXPECT_NEAR(at->y, 0, 1e-15);
  // Only lat_0: the tangent cone at lat_0.
  const Lcc tangent = state_of<Lcc>("+proj=lcc +lat_0=45 +R=1");
  EXPECT_DOUBLE_EQ(tangent.n, std::sin(45 * kDegToRad));
  // The apex: the pole on the cone's side maps to (0, k0 rho0); the other pole fails.
  for (const char* text :
       {"+proj=lcc +lat_1=33 +lat_2=45 +k_0=0.9 +ellps=GRS80", "+proj=lcc +lat_1=33 +lat_2=45 +k_0=0.9 +R=1"}) {
    auto p = make(text);
    const Lcc* s = p->state<Lcc>();
    auto apex = p->fwd(0.3, kHalfPi);
    ASSERT_TRUE(apex.ok()) << text;
    EXPECT_DOUBLE_EQ(apex->y, 0.9 * s->rho0);
    EXPECT_EQ(error_kind(p->fwd(0.3, -kHalfPi)), 9) << text;
    auto back = p->inv(0, 0.9 * s->rho0);
    EXPECT_EQ(back->x, 0);
    EXPECT_EQ(back->y, kHalfPi);
  }
  auto south = make("+proj=lcc +lat_1=-33 +lat_2=-45 +ellps=GRS80");
  const Lcc* s = south->state<Lcc>();
  EXPECT_LT(s->n, 0);
  EXPECT_EQ(south->inv(0, s->rho0)->y, -kHalfPi);
}

TEST(AlternativeLambertConformalConic, OriginMapsToZero) {
  auto p = make("+proj=lcca +lat_0=34.65 +ellps=clrk80ign");
  auto o = p->fwd(0, 34.65 * kDegToRad);
  EXPECT_NEAR(o->x, 0, 1e-15);
  EXPECT_NEAR(o->y, 0, 1e-15);
}

TEST(EqualAreaConic, PolesAndSphericalClamp) {
  auto p = make("+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +ellps=GRS80");
  const Aea* s = p->state<Aea>();
  auto pole = p->fwd(0, kHalfPi);
  EXPECT_EQ(pole->x, 0);
  EXPECT_NEAR(pole->y, s->rho0 - s->dd * std::sqrt(s->c - s->n * s->qp), 1e-15);
  auto back = p->inv(0, s->rho0);
  EXPECT_EQ(back->x, 0);
  EXPECT_EQ(back->y, kHalfPi);
  // On the sphere an inverse beyond the pole clamps to it.
  auto sphere = make("+proj=aea +lat_1=29.5 +lat_2=45.5 +R=1");
  const Aea* ss = sphere->state<Aea>();
  auto beyond = sphere->inv(0, ss->rho0 - 0.01);
  ASSERT_TRUE(beyond.ok());
  EXPECT_EQ(beyond->y, kHalfPi);
  // The debug texts carry each keyword's own name.
  EXPECT_EQ(sphere->op().fmt().rfind("Aea {", 0), 0u);
  EXPECT_EQ(make("+proj=leac +lat_1=30 +R=1")->op().fmt().rfind("Leac {", 0), 0u);
}

TEST(EquidistantConic, TangentConeAndApex) {
  const Eqdc tangent = state_of<Eqdc>("+proj=eqdc +lat_1=30 +lat_2=30 +ellps=GRS80");
  EXPECT_NEAR(tangent.n, 0.5, 1e-15);
  auto p = make("+proj=eqdc +lat_1=-20 +lat_2=-60 +ellps=GRS80");
  const Eqdc* s = p->state<Eqdc>();
  auto apex = p->inv(0, s->rho0);
  EXPECT_EQ(apex->y, -kHalfPi);
}

TEST(Polyconic, EquatorAndInverseLimits) {
  auto p = make("+proj=poly +lat_0=30 +ellps=GRS80");
  const Poly* s = p->state<Poly>();
  auto eq = p->fwd(0.7, 0);
  EXPECT_EQ(eq->x, 0.7);
  EXPECT_EQ(eq->y, -s->ml0);
  auto back = p->inv(0.7, -s->ml0);
  EXPECT_EQ(back->x, 0.7);
  EXPECT_EQ(back->y, 0);
  auto xy = p->fwd(1, 0.5);
  auto lp = p->inv(xy->x, xy->y);
  EXPECT_NEAR(lp->x, 1, 1e-12);
  EXPECT_NEAR(lp->y, 0.5, 1e-12);
  // Far off the map the inverse fails instead of producing NaN.
  EXPECT_EQ(error_kind(make("+proj=poly +R=1")->inv(5, 1)), 9);
  EXPECT_EQ(error_kind(p->inv(5, 1)), 9);
}

TEST(RectangularPolyconic, ForwardOnlyAndSaysSo) {
  auto p = make("+proj=rpoly +R=1");
  EXPECT_FALSE(p->op().has_inverse());
  EXPECT_EQ(error_kind(p->inv(0.1, 0.1)), 21);
  EXPECT_EQ(error_kind(p->op().inv4d({0.1, 0.1, 0, 0})), 21);
  EXPECT_DOUBLE_EQ(p->fwd(0.8, 0)->x, 0.8);  // without lat_ts, E = lam/2
  // A latitude of true scale below 1e-9 radians behaves as none, and its sign does not matter.
  EXPECT_EQ(p->fwd(0.8, 0.3)->x, make("+proj=rpoly +lat_ts=1e-10r +R=1")->fwd(0.8, 0.3)->x);
  EXPECT_EQ(make("+proj=rpoly +lat_ts=30 +R=1")->fwd(0.8, 0.3)->x,
            make("+proj=rpoly +lat_ts=-30 +R=1")->fwd(0.8, 0.3)->x);
  // A pipeline that needs its inverse is refused when it is built; the forward direction builds and runs.
  EXPECT_EQ(error_kind(engine::operation_from_proj_string("+proj=pipeline +step +inv +proj=rpoly +R=1")), 21);
  auto one_way = compile("+proj=pipeline +step +proj=rpoly +R=6371000");
  ASSERT_TRUE(one_way);
  EXPECT_TRUE(step_fwd_deg(*one_way, 10, 20).ok());
}

TEST(Krovak, DefaultsAxesAndModifiedForm) {
  auto p = make("+proj=krovak +ellps=bessel");
  EXPECT_DOUBLE_EQ(*p->setup.lam0, 0.4334234309119251);
  EXPECT_FALSE(make("+proj=krovak +lon_0=25 +ellps=bessel")->setup.lam0.has_value());
  // With x_0 and y_0 the false origin is applied to the westing and southing before their sign changes.
  const double lon = 16.849771944444444, lat = 50.20901166666667;
  auto plain = make("+proj=krovak +ellps=bessel")->fwd_deg(lon, lat);
  auto shifted = make("+proj=krovak +x_0=1000 +y_0=2000 +ellps=bessel")->fwd_deg(lon, lat);
  EXPECT_NEAR(shifted->x, plain->x - 1000, 1e-6);
  EXPECT_NEAR(shifted->y, plain->y - 2000, 1e-6);
  // The modified form differs by the polynomial correction only (a few decimetres here), and its reverse
  // solves the correction to convergence: the point comes back to the last digits, here as 15 degrees
  // west of the area, where one step of the reverse formula was 3e-8 degrees off.
  auto mod = make("+proj=mod_krovak +ellps=bessel");
  auto m = mod->fwd_deg(lon, lat);
  EXPECT_GT(std::hypot(m->x - plain->x, m->y - plain->y), 0.01);
  EXPECT_LT(std::hypot(m->x - plain->x, m->y - plain->y), 1.0);
  for (const auto& [lo, la] : {std::pair{lon, lat}, std::pair{-2.2, 49.8}}) {
    auto xy = mod->fwd_deg(lo, la);
    auto back = mod->inv_deg(xy->x, xy->y);
    ASSERT_TRUE(back.ok());
    EXPECT_NEAR(back->x, lo, 1e-12);
    EXPECT_NEAR(back->y, la, 1e-12);
  }
  // Far off the Earth the correction's fourth powers outgrow the plane: no point, rather than a wrong one.
  EXPECT_EQ(error_kind(mod->inv(50, 50)), 9);
  // The apex of the cone reads as the cone axis.
  EXPECT_TRUE(p->inv(0, 0).ok());
}

TEST(ColombiaUrban, OriginAndClosedFormInverse) {
  auto p = make("+proj=col_urban +lat_0=4.680486111111112 +h_0=2550 +ellps=GRS80");
  auto o = p->fwd(0, 4.680486111111112 * kDegToRad);
  EXPECT_EQ(o->x, 0);
  EXPECT_EQ(o->y, 0);
  auto back = p->inv(0, 0);
  EXPECT_DOUBLE_EQ(back->y, 4.680486111111112 * kDegToRad);
  const ColUrban flat = state_of<ColUrban>("+proj=col_urban +lat_0=4 +ellps=GRS80");
  EXPECT_EQ(flat.a_coeff, 1);
  EXPECT_EQ(flat.c_coeff, 1);
  EXPECT_EQ(flat.d_coeff, flat.rho0);
  // Within a city the closed-form inverse comes back within a millimetre.
  auto city = make("+proj=col_urban +lat_0=4.680486111111112 +lon_0=-74.14659166666668 +x_0=92334.879 "
                   "+y_0=109320.965 +h_0=2550 +ellps=GRS80");
  auto xy = city->fwd_deg(-74.05, 4.6);
  auto lp = city->inv_deg(xy->x, xy->y);
  auto again = city->fwd_deg(lp->x, lp->y);
  EXPECT_NEAR(again->x, xy->x, 1e-3);
  EXPECT_NEAR(again->y, xy->y, 1e-3);
  // A northing whose latitude reaches the pole has no longitude scale.
  auto at_pole = make("+proj=col_urban +ellps=GRS80");
  EXPECT_EQ(error_kind(at_pole->inv(0, at_pole->state<ColUrban>()->d_coeff * kHalfPi)), 9);
}

}  // namespace
}  // namespace meridra::projections::testing
