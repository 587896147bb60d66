/*
 * Checks the affine operation and its smaller relatives: arc-second geographic offsets, a tilted
 * vertical offset, and set and noop. Operations are built from parameter text and run through 2-D,
 * 3-D and 4-D calls, which share the parameters but differ in the components they are given.
 * Expected values are worked out by hand or from the ellipsoid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../build_op.hpp"
#include "transformations/transformations/affine.hpp"
#include "transformations/transformations/vert_offset.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord2;
using engine::Coord3;
using engine::Coord4;
using engine::IoUnits;
using testing::build;
using testing::ellipsoid;
using testing::op;
using testing::state_of;

TEST(Affine, IdentityAndScaling) {
  auto id = op("affine", "");
  const Coord4 p{1, 2, 3, 4};
  EXPECT_EQ(id->fwd4d(p).value(), p);
  EXPECT_EQ(id->inv4d(p).value(), p);

  auto twice = op("affine", "+s11=2 +s22=2 +s33=2");
  EXPECT_EQ(twice->fwd4d(p).value(), (Coord4{2, 4, 6, 4}));
  EXPECT_EQ(twice->inv4d(p).value(), (Coord4{0.5, 1, 1.5, 4}));
}

TEST(Affine, GeneralMatrixAndTime) {
  auto a = op("affine", "+xoff=1 +yoff=2 +zoff=3 +toff=4 +s11=2 +s12=1 +s13=0.5 +s21=-1 +s22=3 +s23=0.25 "
                        "+s31=0.1 +s32=0.2 +s33=4 +tscale=2");
  const Coord4 p{10, 20, 30, 40};
  const Coord4 f = a->fwd4d(p).value();
  // A result is the offset plus a matrix row times the point: x = 1 + 2 * 10 + 1 * 20 + 0.5 * 30 =
  // 56. Time stands apart from the matrix, as toff + tscale * t = 4 + 2 * 40 = 84.
  EXPECT_EQ(f, (Coord4{1 + 20 + 20 + 15, 2 - 10 + 60 + 7.5, 3 + 1 + 4 + 120, 4 + 80}));
  const Coord4 back = a->inv4d(f).value();
  EXPECT_NEAR(back.x, 10, 1e-12);
  EXPECT_NEAR(back.y, 20, 1e-12);
  EXPECT_NEAR(back.z, 30, 1e-12);
  EXPECT_EQ(back.t, 40);
  // 2-D slots take the missing z as 0.
  EXPECT_EQ(a->fwd({10, 20}).value(), (Coord2{41, 52}));
  // The 2-D inverse takes the missing z as 0 too, so with a z offset it is not the 2-D forward undone.
  const Coord2 b2 = a->inv({41, 52}).value();
  // Taking off zoff = 3 turns the assumed z = 0 into -3, which the inverse matrix carries into x
  // and y.
  const Coord3 b3 = a->inv3d({41, 52, 0}).value();
  EXPECT_EQ(b2, (Coord2{b3.x, b3.y}));
  EXPECT_EQ(a->fwd3d({10, 20, 30}).value(), (Coord3{56, 59.5, 128}));
}

TEST(Affine, SingularHasNoInverse) {
  // There are three ways to be singular here: a z row of zeros, a zero time scale, and two equal
  // rows. The zero time scale disables the 2-D and 3-D inverses as well, though they carry no
  // time.
  for (const char* params : {"+s33=0", "+tscale=0", "+s11=1 +s12=1 +s21=1 +s22=1"}) {
    auto a = op("affine", params);
    EXPECT_FALSE(a->has_inverse()) << params;
    EXPECT_TRUE(a->fwd4d({1, 2, 3, 4}).ok());
    EXPECT_EQ(a->inv({1, 2}).error().code(), 21);
    EXPECT_EQ(a->inv3d({1, 2, 3}).error().code(), 21);
    EXPECT_EQ(a->inv4d({1, 2, 3, 4}).error().code(), 21);
    EXPECT_EQ(state_of<Affine>(a).r11, 1.0);
  }
  EXPECT_TRUE(op("affine", "+s11=nan")->has_inverse());  // a NaN determinant counts as non-zero
}

TEST(Affine, TimeShiftAliases) {
  EXPECT_EQ(op("affine", "+tshift=5")->fwd4d({0, 0, 0, 1}).value().t, 6);
  // toff wins over tshift when it has a value, 1 + 2 = 3. A bare +toff falls back to tshift, 1 + 5
  // = 6.
  EXPECT_EQ(op("affine", "+tshift=5 +toff=2")->fwd4d({0, 0, 0, 1}).value().t, 3);
  EXPECT_EQ(op("affine", "+toff +tshift=5")->fwd4d({0, 0, 0, 1}).value().t, 6);
}

TEST(GeogOffset, ArcSecondOffsets) {
  // 3600 arc seconds are one degree, about 0.01745 rad, and -1800 are half a degree southwards. dh
  // is added to z as it stands, 3 + 12 = 15.
  auto r = build("geogoffset", "+dlon=3600 +dlat=-1800 +dh=12");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->left, IoUnits::Radians);
  EXPECT_EQ(r->right, IoUnits::Radians);
  EXPECT_EQ(build("affine", "")->left, IoUnits::Whatever);
  const Coord4 f = r->operation->fwd4d({0.1, 0.2, 3, 4}).value();
  EXPECT_NEAR(f.x, 0.1 + 0.017453292519943295, 1e-15);
  EXPECT_NEAR(f.y, 0.2 - 0.017453292519943295 / 2, 1e-15);
  EXPECT_EQ(f.z, 15);
  const Coord4 b = r->operation->inv4d(f).value();
  EXPECT_NEAR(b.x, 0.1, 1e-15);
  EXPECT_NEAR(b.y, 0.2, 1e-15);
  EXPECT_EQ(b.z, 3);
}

TEST(VertOffset, OffsetAndTilt) {
  auto flat = op("vertoffset", "+dh=10");
  EXPECT_EQ(flat->fwd4d({0.3, -0.4, 5, 1}).value(), (Coord4{0.3, -0.4, 15, 1}));
  EXPECT_EQ(flat->inv4d({0.3, -0.4, 15, 1}).value(), (Coord4{0.3, -0.4, 5, 1}));

  const engine::Ellipsoid e = ellipsoid();
  auto tilt = op("vertoffset", "+lat_0=45 +lon_0=5 +dh=0.5 +slope_lat=1 +slope_lon=2");
  const auto& s = state_of<VertOffset>(tilt);
  const double phi0 = 45 * M_PI / 180;
  const double w = 1 - e.es * std::sin(phi0) * std::sin(phi0);
  // rho0 and nu0 are the radii of curvature along the meridian and across it at phi0; they turn
  // small angle differences into metres.
  EXPECT_NEAR(s.rho0, e.a * (1 - e.es) / std::pow(w, 1.5), 1e-6);
  EXPECT_NEAR(s.nu0, e.a / std::sqrt(w), 1e-6);
  const double lam = s.lam0 + 0.001, phi = s.phi0 - 0.002;
  // The slopes are in arc seconds, about 4.848e-6 rad each. The north term is the latitude
  // difference times rho0; the east term is the longitude difference times nu0 and the cosine of
  // the point's own latitude, not of phi0.
  const double expected =
      0.5 + (-0.002) * 4.84813681109536e-6 * s.rho0 + std::cos(phi) * 0.001 * 2 * 4.84813681109536e-6 * s.nu0;
  EXPECT_NEAR(tilt->fwd4d({lam, phi, 100, 0}).value().z, 100 + expected, 1e-9);
  // The inverse gets the same longitude and latitude as the forward call, so it finds the same
  // offset and subtracts it.
  EXPECT_NEAR(tilt->inv3d({lam, phi, 100 + expected}).value().z, 100, 1e-9);
}

TEST(SetNoop, ReplaceAndPass) {
  // A given 0 is a value to set, unlike an absent key, which leaves its component alone. The
  // inverse writes the same constant, since the replaced value is lost.
  auto s = op("set", "+v_3=0");
  EXPECT_EQ(s->fwd4d({1, 2, 3, 4}).value(), (Coord4{1, 2, 0, 4}));
  EXPECT_EQ(s->inv4d({1, 2, 3, 4}).value(), (Coord4{1, 2, 0, 4}));
  auto all = op("set", "+v_1=9 +v_2=8 +v_3=7 +v_4=6");
  EXPECT_EQ(all->fwd4d({1, 2, 3, 4}).value(), (Coord4{9, 8, 7, 6}));
  EXPECT_EQ(op("set", "")->fwd4d({1, 2, 3, 4}).value(), (Coord4{1, 2, 3, 4}));
  auto n = op("noop", "");
  EXPECT_EQ(n->fwd4d({1, 2, 3, 4}).value(), (Coord4{1, 2, 3, 4}));
  EXPECT_EQ(n->inv4d({1, 2, 3, 4}).value(), (Coord4{1, 2, 3, 4}));
  EXPECT_EQ(n->fwd({1, 2}).error().code(), 0);  // 2-D slots keep the interface defaults
}

}  // namespace
}  // namespace meridra::transformations
