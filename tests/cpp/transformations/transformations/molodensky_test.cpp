/*
 * Checks the Molodensky operation, full and abridged, against closed-form values where a single
 * parameter is non-zero, and against the exact shift through geocentric coordinates. Points go in
 * and come out as longitude and latitude in radians, height and time. The inverse is held only to
 * first-order accuracy, and vanishing denominators must come back as errors instead of infinite
 * coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../build_op.hpp"
#include "transformations/conversions/geocentric.hpp"
#include "transformations/transformations/molodensky.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord3;
using engine::Coord4;
using engine::IoUnits;
using testing::build;
using testing::ellipsoid;
using testing::error_kind;
using testing::op;

// Exact equality is possible here because every correction is a multiple of a zero parameter, so
// nothing is rounded. The time must pass through unchanged as well.
TEST(Molodensky, ZeroShiftIsIdentity) {
  for (const char* form : {"", " +abridged"}) {
    auto m = op("molodensky", std::string("+dx=0 +dy=0 +dz=0 +da=0 +df=0") + form);
    const Coord4 p{0.3, 0.7, 123, 2000};
    EXPECT_EQ(m->fwd4d(p).value(), p);
    EXPECT_EQ(m->inv4d(p).value(), p);
  }
}

TEST(Molodensky, SingleDifferences) {
  const engine::Ellipsoid e = ellipsoid();
  auto dz = op("molodensky", "+dx=0 +dy=0 +dz=10 +da=0 +df=0");
  const Coord4 a = dz->fwd4d({0, 0, 0, 0}).value();
  // At the equator the meridian radius is M = a(1 - es), and a shift along z lies wholly along the
  // meridian, so the latitude changes by 10 / M and the height does not.
  EXPECT_DOUBLE_EQ(a.y, 10 / (e.a * (1 - e.es)));
  EXPECT_EQ(a.x, 0);
  EXPECT_NEAR(a.z, 0, 1e-15);

  auto da = op("molodensky", "+dx=0 +dy=0 +dz=0 +da=5 +df=0 +abridged");
  const double phi = 0.6;
  const double w = 1 - e.es * std::sin(phi) * std::sin(phi);
  const double m_radius = e.a * (1 - e.es) / std::pow(w, 1.5);
  const Coord4 b = da->fwd4d({0.2, phi, 0, 0}).value();
  // With df = 0 the abridged height change is f da sin^2(phi) - da. At the equator the first term
  // vanishes, which leaves the -5 expected below.
  EXPECT_DOUBLE_EQ(b.z, e.f * 5 * std::sin(phi) * std::sin(phi) - 5);
  EXPECT_NEAR(b.y - phi, e.f * 5 * std::sin(2 * phi) / m_radius, 1e-15);
  EXPECT_EQ(b.x, 0.2);
  EXPECT_DOUBLE_EQ(da->fwd4d({0, 0, 0, 0}).value().z, -5);
}

TEST(Molodensky, AgreesWithTheCartesianShift) {
  // A small translation between one ellipsoid and itself: Molodensky equals the exact shift through
  // geocentric coordinates to well below a millimetre.
  const engine::Ellipsoid e = ellipsoid();
  auto m = op("molodensky", "+dx=-87 +dy=-98 +dz=-121 +da=0 +df=0");
  for (double lat : {-60.0, -10.0, 0.0, 35.0, 80.0}) {
    const double phi = lat * M_PI / 180, lam = 0.4, h = 50;
    const Coord3 xyz = geodetic_to_cartesian(lam, phi, h, e);
    const Coord3 exact = cartesian_to_geodetic(xyz.x - 87, xyz.y - 98, xyz.z - 121, e);
    const Coord4 got = m->fwd4d({lam, phi, h, 0}).value();
    // Angles are in radians, where 1e-8 is about 6 cm on an Earth-sized ellipsoid; the height is
    // compared in metres, to 1 cm.
    EXPECT_NEAR(got.x, exact.x, 1e-8) << lat;  // first-order formulas: centimetres at most
    EXPECT_NEAR(got.y, exact.y, 1e-8) << lat;
    EXPECT_NEAR(got.z, exact.z, 0.01) << lat;
  }
}

TEST(Molodensky, InverseIsFirstOrder) {
  auto m = op("molodensky", "+dx=84 +dy=-22 +dz=209 +da=-251 +df=-0.000014192702");
  const Coord4 p{0.1, 0.9, 100, 0};
  const Coord4 back = m->inv4d(m->fwd4d(p).value()).value();
  EXPECT_NEAR(back.y, p.y, 1e-7);
  EXPECT_NEAR(back.z, p.z, 0.1);
  // The inverse takes its corrections at the shifted point, not at the original one, so a small
  // residue remains. An inverse that iterated to the exact start would fail here.
  EXPECT_NE(back.y, p.y);  // no iteration
}

TEST(Molodensky, SphereAndDomainErrors) {
  auto sphere = op("molodensky", "+dx=0 +dy=0 +dz=10 +da=0 +df=0", engine::Ellipsoid::sphere(1000).value());
  // On a sphere es = 0, so M is the radius everywhere and the latitude change is cos(0.5) * 10 /
  // 1000, about 0.00878 rad.
  EXPECT_NEAR(sphere->fwd4d({0, 0.5, 0, 0}).value().y - 0.5, std::cos(0.5) * 10 / 1000, 1e-15);

  const engine::Ellipsoid e = ellipsoid();
  auto m = op("molodensky", "+dx=1 +dy=1 +dz=1 +da=0 +df=0");
  // M + h divides the latitude correction and (N + h) cos phi the longitude correction; each of
  // these two heights makes one of them zero. A NaN coordinate, by contrast, is no error and comes
  // out as NaN.
  EXPECT_EQ(m->fwd4d({0, 0, -e.a * (1 - e.es), 0}).error().code(), 9);  // h = -M at the equator
  EXPECT_EQ(m->fwd3d({0, 0, -e.a}).error().code(), 9);               // (N + h) cos phi = 0
  EXPECT_TRUE(std::isnan(m->fwd4d({std::nan(""), 0, 0, 0}).value().x));
}

TEST(Molodensky, ParametersAndUnits) {
  // The last entry names dx without a value, which counts as missing just like leaving the
  // parameter out.
  for (const char* missing : {"+dy=0 +dz=0 +da=0 +df=0", "+dx=0 +dy=0 +dz=0 +da=0", "+dx +dy=0 +dz=0 +da=0 +df=0"}) {
    EXPECT_EQ(error_kind("molodensky", missing), 2) << missing;
  }
  auto r = build("molodensky", "+dx=0 +dy=0 +dz=0 +da=0 +df=0");
  EXPECT_EQ(r->left, IoUnits::Radians);
  EXPECT_EQ(r->right, IoUnits::Radians);
}

}  // namespace
}  // namespace meridra::transformations
