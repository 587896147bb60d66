/*
 * Checks four map projections, two of them built from control points and one wrapping another
 * projection, through the shared helpers that build an operation from parameter text. Each case
 * first pins the numeric error kind, the overrides or the printed form that construction yields,
 * then runs coordinates through the forward and, where one exists, the inverse. Direct calls take
 * radians with longitude measured from the central meridian, so expected values subtract that
 * meridian first. Accuracy is judged against spherical distances computed in the tests or by a
 * round trip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

TEST(ObTran, ConstructionErrors) {
  // The expected kinds separate three failures: 2 for a required key that is absent or has no
  // value, 3 for values that define no usable geometry, and 0 for an inner projection name that
  // cannot be used, which includes ob_tran itself.
  EXPECT_EQ(kind_of(make("ob_tran", "+o_lat_p=10")), 2);
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=ob_tran +o_lat_p=10")), 0);
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=nonesuch")), 0);                // the inner error first
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=bonne +o_lat_p=10")), 3);       // bonne's own
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=mill +o_alpha=10 +o_lat_p=5")), 2);  // no o_lon_c
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=mill +o_alpha=10 +o_lon_c=0 +o_lat_c=90")), 3);
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=mill +o_lon_1=0 +o_lat_1=10 +o_lon_2=20")), 2);
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=mill +o_lon_1=0 +o_lat_1=0 +o_lon_2=20 +o_lat_2=10")), 3);
  // Two points on the same latitude are rejected even though their longitudes differ, and the line
  // above shows the same for a first point on the equator.
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=mill +o_lon_1=0 +o_lat_1=10 +o_lon_2=20 +o_lat_2=10")), 3);
  EXPECT_EQ(kind_of(make("ob_tran", "+o_proj=mill +o_lat_p")), 2);
}

TEST(ObTran, KindsUnitsAndInverseAvailability) {
  auto t = built("ob_tran", "+o_proj=mill +o_lat_p=0 +o_lon_p=20");
  // A pole on the equator (o_lat_p=0) selects the transverse form. Searching backwards from
  // position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(t.operation->fmt().rfind("ObTranTransverse { inner: Mill, lamp: ", 0), 0u) << t.operation->fmt();
  EXPECT_EQ(t.right, engine::IoUnits::Classic);
  auto l = built("ob_tran", "+o_proj=latlong +o_lat_p=40");
  // With latlong inside, the output is already angular, so the right side reports Whatever instead
  // of the Classic seen for mill.
  EXPECT_EQ(l.right, engine::IoUnits::Whatever);
  EXPECT_EQ(l.left, engine::IoUnits::Radians);
  auto c = built("ob_tran", "+o_proj=chamb +lat_1=10 +lon_1=0 +lat_2=20 +lon_2=30 +lat_3=-5 +lon_3=15 +o_lat_p=40");
  // The wrapper can invert only if its inner projection can. chamb has no inverse, so the call
  // returns error kind 21.
  EXPECT_FALSE(c.operation->has_inverse());
  EXPECT_EQ(kind_of(c.operation->inv(Coord2{0.1, 0.1})), 21);
  // The inner projection's overrides have no effect: no override comes out.
  auto m = built("ob_tran", "+o_proj=mil_os +o_lat_p=40");
  EXPECT_FALSE(m.lam0 || m.phi0 || m.x0 || m.y0 || m.k0);
  EXPECT_FALSE(m.ad);
}

TEST(ObTran, PoleAtNinetyShiftsLongitudes) {
  auto s = built("ob_tran", "+o_proj=latlong +o_lat_p=90 +o_lon_p=30");
  auto r = s.operation->fwd(Coord2{0.2, 0.5});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->y, 0.5, 1e-15);
  EXPECT_NEAR(r->x, 0.2 + 30 * kDegToRad, 1e-15);
  auto w = s.operation->fwd(Coord2{3.1, 0.5});
  // 3.1 plus 30 degrees (0.5236) is 3.6236, beyond pi, so a full turn comes off and leaves about
  // -2.6596.
  EXPECT_LT(w->x, 3.141592653589793);  // reduced into [-pi, pi)
}

TEST(ObTran, RoundTripsThroughInnerProjections) {
  const std::vector<Coord2> pts = {{10, 20}, {-40, 50}, {100, -30}, {-170, 5}};
  // The four strings cover an oblique pole, a pole on the equator, a centre with an azimuth, and
  // two points, so each way of stating the rotation is inverted too.
  for (const char* params : {"+o_proj=latlong +o_lat_p=40 +o_lon_p=20", "+o_proj=mill +o_lat_p=0 +o_lon_p=-30",
                             "+o_proj=aitoff +o_alpha=30 +o_lon_c=10 +o_lat_c=20",
                             "+o_proj=hammer +o_lon_1=0 +o_lat_1=10 +o_lon_2=40 +o_lat_2=30"}) {
    expect_round_trips(*built("ob_tran", params).operation, pts, 1e-10);
  }
}

TEST(Tpeqd, ConstructionAndCentralMeridian) {
  EXPECT_EQ(kind_of(make("tpeqd", "+lat_2=10")), 2);
  EXPECT_EQ(kind_of(make("tpeqd", "+lat_1=10")), 2);
  EXPECT_EQ(kind_of(make("tpeqd", "+lat_1=10 +lat_2=10 +lon_1=5 +lon_2=5")), 3);
  EXPECT_EQ(kind_of(make("tpeqd", "+lat_1=10 +lat_2=10 +lon_1=5 +lon_2=365")), 3);  // a full turn apart
  // A kind of -1 means construction succeeded: sharing a longitude is fine as long as the
  // latitudes differ.
  EXPECT_EQ(kind_of(make("tpeqd", "+lat_1=10 +lat_2=40 +lon_1=5 +lon_2=5")), -1);   // one meridian
  auto s = built("tpeqd", "+lat_1=10 +lon_1=-20 +lat_2=40 +lon_2=60 +lon_0=100");
  ASSERT_TRUE(s.lam0.has_value());
  // The central meridian is halfway between the points, (-20 + 60) / 2 = 20 degrees, and replaces
  // the lon_0=100 given by the user.
  EXPECT_NEAR(*s.lam0, 20 * kDegToRad, 1e-15);
}

// Distances from each control point are true: the control points lie at (-+z0/2, 0).
TEST(Tpeqd, DistancesFromBothPointsAreTrue) {
  const double lat1 = 10, lon1 = -20, lat2 = 40, lon2 = 60;
  auto s = built("tpeqd", "+lat_1=10 +lon_1=-20 +lat_2=40 +lon_2=60");
  // Great-circle distance on the unit sphere by the law of cosines. It takes latitude before
  // longitude, in degrees, while Coord2 holds longitude in x, hence the swapped p.y, p.x in the
  // calls below.
  auto dist = [](double la1, double lo1, double la2, double lo2) {
    return std::acos(std::sin(la1 * kDegToRad) * std::sin(la2 * kDegToRad) +
                     std::cos(la1 * kDegToRad) * std::cos(la2 * kDegToRad) * std::cos((lo2 - lo1) * kDegToRad));
  };
  // About 1.326 radians here, which puts the control points near x = -0.663 and x = 0.663.
  double z0 = dist(lat1, lon1, lat2, lon2);
  for (Coord2 p : std::vector<Coord2>{{0, 0}, {30, 50}, {-60, -30}, {100, 70}}) {
    auto xy = s.operation->fwd(Coord2{(p.x - 20) * kDegToRad, p.y * kDegToRad});
    ASSERT_TRUE(xy.has_value());
    EXPECT_NEAR(std::hypot(xy->x + z0 / 2, xy->y), dist(lat1, lon1, p.y, p.x), 1e-12);
    EXPECT_NEAR(std::hypot(xy->x - z0 / 2, xy->y), dist(lat2, lon2, p.y, p.x), 1e-12);
    // The two distances are blind to the sign of y, so the round trip also checks that forward and
    // inverse agree on the side of the line joining the points.
    auto back = s.operation->inv(*xy);
    EXPECT_NEAR(back->x, (p.x - 20) * kDegToRad, 1e-10);
    EXPECT_NEAR(back->y, p.y * kDegToRad, 1e-10);
  }
}

TEST(Chamb, ControlPointsAndErrors) {
  EXPECT_EQ(kind_of(make("chamb")), 3);
  const char* params = "+lat_1=10 +lon_1=-20 +lat_2=40 +lon_2=30 +lat_3=-20 +lon_3=10 +lon_0=5";
  auto s = built("chamb", params);
  EXPECT_FALSE(s.operation->has_inverse());
  EXPECT_EQ(kind_of(s.operation->inv(Coord2{0, 0})), 21);
  EXPECT_NEAR(*s.lam0, 5 * kDegToRad, 1e-15);
  std::string text = s.operation->fmt();
  EXPECT_EQ(text.rfind("Chamb { c: [CtrlPoint { phi: ", 0), 0u) << text;
  EXPECT_NE(text.find("v: Vect { r: "), std::string::npos);
  // Each control point comes out at its own plane position; the first two on a horizontal line.
  auto p1 = s.operation->fwd(Coord2{-25 * kDegToRad, 10 * kDegToRad});
  // Inputs are relative to lon_0=5, so the control longitudes -20, 30 and 10 become -25, 25 and 5.
  auto p2 = s.operation->fwd(Coord2{25 * kDegToRad, 40 * kDegToRad});
  auto p3 = s.operation->fwd(Coord2{5 * kDegToRad, -20 * kDegToRad});
  ASSERT_TRUE(p1 && p2 && p3);
  // Compared exactly, without tolerance: the first two points mirror each other about x = 0, and
  // the third fixes the line y = 0.
  EXPECT_EQ(p1->y, p2->y);
  EXPECT_EQ(p3->y, 0);
  EXPECT_EQ(p1->x, -p2->x);
  // Trimetric: distances between control points are true.
  double r12 = std::acos(std::sin(10 * kDegToRad) * std::sin(40 * kDegToRad) +
                         std::cos(10 * kDegToRad) * std::cos(40 * kDegToRad) * std::cos(50 * kDegToRad));
  // The points are 50 degrees of longitude apart, giving r12 of about 0.932, so each lies about
  // 0.466 from x = 0.
  EXPECT_NEAR(std::hypot(p2->x - p1->x, p2->y - p1->y), r12, 1e-14);
  // A point near the control triangle lands near the mean of its three distance circles.
  auto q = s.operation->fwd(Coord2{0, 10 * kDegToRad});
  ASSERT_TRUE(q.has_value());
  EXPECT_LT(std::fabs(q->x), 1);
}

TEST(Spilhaus, RoundTripsAndParameters) {
  const std::vector<Coord2> pts = {{0, 0}, {-60, -30}, {30, 40}, {150, -60}, {-100, 10}};
  auto s = built("spilhaus");
  ASSERT_TRUE(s.lam0 && s.k0 && s.phi0);
  // A tolerance of 0 demands the exact default. In degrees the default centre is about 66.95 east,
  // 49.56 south.
  EXPECT_NEAR(*s.lam0, 1.1684927327799668, 0);
  EXPECT_NEAR(*s.phi0, -0.865050047336962, 0);
  EXPECT_EQ(*s.k0, 1.0);
  expect_round_trips(*s.operation, pts, 1e-9);
  auto e = built("spilhaus", "", wgs84());
  expect_round_trips(*e.operation, pts, 1e-9);
  // Precedence of the keys and the plain-degree rotation.
  auto p = built("spilhaus", "+lon_0=10 +o_lon_c=20 +lat_0=-30 +o_lat_c=-40 +azi=15 +azimuth=25 +rot=0 +k=2");
  // When both spellings are present, lon_0=10 wins over o_lon_c=20 and lat_0=-30 over o_lat_c=-40.
  EXPECT_NEAR(*p.lam0, 10 * kDegToRad, 1e-15);
  EXPECT_NEAR(*p.phi0, -30 * kDegToRad, 1e-15);
  EXPECT_EQ(*p.k0, 2.0);
  EXPECT_NE(p.operation->fmt().find("cos_rot: 1.0, sin_rot: 0.0"), std::string::npos) << p.operation->fmt();
  expect_round_trips(*p.operation, pts, 1e-9);
  // Outside the square nothing maps back.
  EXPECT_EQ(kind_of(s.operation->inv(Coord2{20, 20})), 9);
}

}  // namespace
}  // namespace meridra::projections::testing
