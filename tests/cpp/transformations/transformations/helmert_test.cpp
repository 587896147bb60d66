/*
 * Checks the Helmert transformation by comparing its results with hand-computed values and by
 * running points forward and back. Each test builds an operation from a keyword and a parameter
 * string, transforms geocentric or projected coordinates, and in some cases inspects the state
 * behind the operation. The cases go from plain translation through rotation, scale and time rates
 * to the four-parameter and Molodensky-Badekas forms. Parameter strings that must be refused are
 * compared by error kind, where -1 means accepted. The number-list parser is tested at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "../build_op.hpp"
#include "transformations/number_list.hpp"
#include "transformations/transformations/helmert.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord3;
using engine::Coord4;
using engine::IoUnits;
using testing::build;
using testing::error_kind;
using testing::op;
using testing::state_of;

constexpr double kOmega = 4.84813681109536e-6;  // one arc-second

// The tolerance covers the position only. Time is compared exactly because the transformation has
// to hand it through untouched, so a point with a NaN time cannot be used here.
void expect_near(const Coord4& a, const Coord4& b, double tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
  EXPECT_EQ(a.t, b.t) << what;
}

TEST(Helmert, TranslationOnly) {
  auto h = op("helmert", "+x=1 +y=2 +z=3");
  EXPECT_EQ(h->fwd4d({0, 0, 0, 0}).value(), (Coord4{1, 2, 3, 0}));
  EXPECT_EQ(h->inv4d({1, 2, 3, 0}).value(), (Coord4{0, 0, 0, 0}));
  EXPECT_TRUE(state_of<Helmert>(h).no_rotation);
  auto t = op("helmert", "+towgs84=1,2,3");
  EXPECT_EQ(t->fwd3d({10, 10, 10}).value(), (Coord3{11, 12, 13}));
}

TEST(Helmert, RotationConventions) {
  // With a rotation about X alone, the two conventions differ just in the sign of the angle. Here
  // 1" times a Z of 2000 m moves Y by about 0.0097 m, down for position vector and up for
  // coordinate frame.
  const Coord4 p{6378137, 1000, 2000, 0};
  auto pv = op("helmert", "+rx=1 +convention=position_vector");
  const Coord4 a = pv->fwd4d(p).value();
  EXPECT_EQ(a.x, p.x);
  EXPECT_DOUBLE_EQ(a.y, p.y - kOmega * p.z);
  EXPECT_DOUBLE_EQ(a.z, kOmega * p.y + p.z);
  auto cf = op("helmert", "+rx=1 +convention=coordinate_frame");
  const Coord4 b = cf->fwd4d(p).value();
  EXPECT_DOUBLE_EQ(b.y, p.y + kOmega * p.z);
  EXPECT_DOUBLE_EQ(b.z, -kOmega * p.y + p.z);
  // The inverse undoes the small-angle forward to rounding, not only to first order in the angles.
  expect_near(pv->inv4d(a).value(), p, 1e-8, "small-angle inverse");
  expect_near(cf->inv4d(b).value(), p, 1e-8, "small-angle inverse, coordinate frame");
}

TEST(Helmert, SevenParameterRoundTrips) {
  const Coord4 p{3771793.968, 140253.342, 5124304.349, 2000};
  // The exact matrix is orthogonal: its inverse reproduces the input to rounding.
  auto exact = op("helmert", "+towgs84=-81.07,-89.36,-115.75,0.485,0.024,0.413,-0.54 "
                             "+convention=position_vector +exact");
  expect_near(exact->inv4d(exact->fwd4d(p).value()).value(), p, 1e-8, "exact");
  auto approx = op("helmert", "+x=-81.07 +y=-89.36 +z=-115.75 +rx=0.485 +ry=0.024 +rz=0.413 +s=-0.54 "
                              "+convention=coordinate_frame");
  const Coord4 q = approx->fwd4d(p).value();
  // The X translation alone is about -81 m. Without this check an operation that did nothing would
  // pass the round trip.
  EXPECT_GT(std::fabs(q.x - p.x), 50.0);
  expect_near(approx->inv4d(q).value(), p, 1e-8, "small-angle");
}

TEST(Helmert, SevenParameterValue) {
  // Forward of (1, 0, 0) metres-scale vector with a 1 ppm scale and 1" about Z, position vector:
  // X' = T + m R X with R's first column (1, kappa, 0).
  auto h = op("helmert", "+x=10 +rz=1 +s=1 +convention=position_vector");
  // The numbers are 10 + 1000001 = 1000011 m for X and roughly 4.848 m for Y. The translation is
  // added after scaling; otherwise the 10 m would be scaled as well.
  const Coord4 out = h->fwd4d({1000000, 0, 0, 0}).value();
  EXPECT_DOUBLE_EQ(out.x, 10 + 1000000 * (1 + 1e-6));
  EXPECT_DOUBLE_EQ(out.y, (1 + 1e-6) * kOmega * 1000000);
  EXPECT_EQ(out.z, 0);
}

TEST(Helmert, TimeDependence) {
  // The elapsed time is the point's time minus t_epoch, here 10 years, so a rate of 0.1 m a year
  // adds 1 m.
  auto h = op("helmert", "+dx=0.1 +t_epoch=2010");
  EXPECT_DOUBLE_EQ(h->fwd4d({5, 0, 0, 2020}).value().x, 6.0);
  EXPECT_DOUBLE_EQ(h->inv4d({6, 0, 0, 2020}).value().x, 5.0);
  // Without a finite time there is no elapsed time to use, and the rates drop out instead of
  // turning the result into NaN. The 3D call carries no time and behaves the same way.
  EXPECT_EQ(h->fwd4d({5, 0, 0, std::nan("")}).value().x, 5.0);
  EXPECT_EQ(h->fwd4d({5, 0, 0, std::numeric_limits<double>::infinity()}).value().x, 5.0);
  EXPECT_EQ(h->fwd3d({5, 0, 0}).value().x, 5.0);

  // 15 parameters: rotation and scale rates take effect through dt as well.
  auto f = op("helmert", "+x=0.1 +rz=0.5 +drz=0.1 +s=0.01 +ds=0.02 +dz=0.01 +t_epoch=2000 "
                         "+convention=position_vector");
  const Coord4 p{4000000, 0, 0, 2010};
  // After 10 years the rotation is 0.5 + 1.0 = 1.5" and the scale 0.01 + 0.2 = 0.21 ppm. That
  // moves Y by about 29.09 m and adds 0.84 m to X before the translation.
  const double kappa = (0.5 + 0.1 * 10) * kOmega;
  const double m = 1 + (0.01 + 0.02 * 10) * 1e-6;
  const Coord4 out = f->fwd4d(p).value();
  EXPECT_DOUBLE_EQ(out.x, 0.1 + m * 4000000);
  EXPECT_DOUBLE_EQ(out.y, m * kappa * 4000000);
  EXPECT_DOUBLE_EQ(out.z, 0.01 * 10);
  expect_near(f->inv4d(out).value(), p, 1e-8, "15-parameter inverse");
}

// An observation epoch is the time of every point, whatever time the point carries: rates of 0.1 m a
// year from 2010 to 2020 move X by 1 m, point by point and in blocks, both ways.
TEST(Helmert, ObservationEpoch) {
  auto h = op("helmert", "+dx=0.1 +t_epoch=2010 +t_obs=2020");
  for (double t : {std::numeric_limits<double>::infinity(), std::nan(""), 2000.0}) {
    EXPECT_DOUBLE_EQ(h->fwd4d({5, 0, 0, t}).value().x, 6.0) << t;
    EXPECT_DOUBLE_EQ(h->inv4d({6, 0, 0, t}).value().x, 5.0) << t;
  }
  EXPECT_DOUBLE_EQ(h->fwd3d({5, 0, 0}).value().x, 6.0);
  EXPECT_DOUBLE_EQ(h->inv3d({6, 0, 0}).value().x, 5.0);
  constexpr double kNoTime = std::numeric_limits<double>::infinity();
  double x[3] = {5, 7, -1}, y[3] = {0, 0, 0}, z[3] = {1, 2, 3}, t[3] = {kNoTime, kNoTime, kNoTime};
  engine::PointState states[3] = {engine::PointState::Active, engine::PointState::Active, engine::PointState::Active};
  std::vector<std::pair<std::size_t, engine::OpError>> errors;
  // The block refers to the arrays above and is transformed in place. The inverse call therefore
  // starts from the forward results, and x[1] goes 7, 8, 7.
  engine::CoordBlock b{x, y, z, t, states, 3, 0, &errors};
  h->fwd_block(b);
  EXPECT_DOUBLE_EQ(x[0], 6.0);
  EXPECT_DOUBLE_EQ(x[1], 8.0);
  EXPECT_DOUBLE_EQ(x[2], 0.0);
  h->inv_block(b);
  EXPECT_DOUBLE_EQ(x[1], 7.0);

  // 15 parameters at the observation epoch: the values of the time-dependence case above at dt = 10.
  auto f = op("helmert", "+x=0.1 +rz=0.5 +drz=0.1 +s=0.01 +ds=0.02 +dz=0.01 +t_epoch=2000 +t_obs=2010 "
                         "+convention=position_vector");
  const double kappa = (0.5 + 0.1 * 10) * kOmega;
  const double m = 1 + (0.01 + 0.02 * 10) * 1e-6;
  const Coord4 out = f->fwd4d({4000000, 0, 0, std::numeric_limits<double>::infinity()}).value();
  EXPECT_DOUBLE_EQ(out.x, 0.1 + m * 4000000);
  EXPECT_DOUBLE_EQ(out.y, m * kappa * 4000000);
  EXPECT_DOUBLE_EQ(out.z, 0.01 * 10);

  // An observation epoch that does not read is refused, not taken as absent.
  for (const char* bad : {"+dx=0.1 +t_obs=abc", "+dx=0.1 +t_obs", "+dx=0.1 +t_obs=inf"}) {
    EXPECT_EQ(error_kind("helmert", bad), 3) << bad;
  }
}

TEST(Helmert, FourParameterForm) {
  // Giving +theta selects the planar form, which works on projected coordinates on both sides. The
  // angle is in arc-seconds, so 3600 is one degree.
  auto r = build("helmert", "+x=100 +y=200 +theta=3600");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->left, IoUnits::Projected);
  EXPECT_EQ(r->right, IoUnits::Projected);
  const auto& s = state_of<Helmert>(r->operation);
  EXPECT_EQ(s.scale_0, 1.0);
  EXPECT_TRUE(s.fourparam);
  const double th = 3600 * kOmega;
  const Coord4 out = r->operation->fwd4d({1000, 0, 7, 0}).value();
  // For (1000, 0) this gives about 100 + 999.85 = 1099.85 and 200 - 17.45 = 182.55. A positive
  // angle turns the point clockwise, and the height is left alone.
  EXPECT_DOUBLE_EQ(out.x, 100 + std::cos(th) * 1000);
  EXPECT_DOUBLE_EQ(out.y, 200 - std::sin(th) * 1000);
  EXPECT_EQ(out.z, 7);
  expect_near(r->operation->inv4d(out).value(), {1000, 0, 7, 0}, 1e-9, "four-parameter inverse");
  // In this form +s is a plain factor and not parts per million: 2 doubles X and Y.
  auto scaled = op("helmert", "+theta=0 +s=2");
  EXPECT_EQ(scaled->fwd4d({3, 4, 5, 0}).value(), (Coord4{6, 8, 5, 0}));
}

TEST(Helmert, MolodenskyBadekas) {
  auto still = op("molobadekas", "+px=100 +py=200 +pz=300 +convention=coordinate_frame");
  EXPECT_EQ(still->fwd4d({1, 2, 3, 4}).value(), (Coord4{1, 2, 3, 4}));
  // Rotation about the reference point: the point itself moves only by the translation.
  auto mb = op("molobadekas", "+x=1 +rz=2 +s=3 +px=3000000 +py=100000 +pz=5000000 +convention=position_vector");
  const Coord4 at_p = mb->fwd4d({3000000, 100000, 5000000, 0}).value();
  expect_near(at_p, {3000001, 100000, 5000000, 0}, 1e-9, "reference point");
  const Coord4 q{3001000, 101000, 5002000, 0};
  expect_near(mb->inv4d(mb->fwd4d(q).value()).value(), q, 1e-6, "molobadekas inverse");
  auto r = build("molobadekas", "+convention=position_vector");
  EXPECT_EQ(r->left, IoUnits::Cartesian);
  // The flag stays false even though every angle is zero, so a Molodensky-Badekas operation is not
  // reduced to a plain translation.
  EXPECT_FALSE(state_of<Helmert>(r->operation).no_rotation);
}

TEST(Helmert, ParameterErrors) {
  struct Case {
    const char* keyword;
    const char* params;
    int kind;
  };
  // Kind 2 marks a missing convention, which a rotation rate alone already makes necessary; kind 3
  // marks a bad value. Seven +towgs84 values with a rotation demand position_vector, while three
  // accept either convention. A scale of -1000000 ppm makes the factor 1 + s * 1e-6 zero, which
  // has no inverse, but -999999.9 still leaves 1e-7.
  const Case cases[] = {
      {"helmert", "+rx=1", 2},
      {"helmert", "+drz=1", 2},
      {"helmert", "+rx=1 +convention=pv", 3},
      {"helmert", "+towgs84=1,2,3,4", 3},
      {"helmert", "+towgs84=1,,3", 3},
      {"helmert", "+towgs84", 3},
      {"helmert", "+towgs84=1,2,3,0,0,1,0 +convention=coordinate_frame", 3},
      {"helmert", "+towgs84=1,2,3,0,0,1,0", 2},
      {"helmert", "+s=-1000000", 3},
      {"helmert", "+theta=1 +s=0", 3},
      {"helmert", "+transpose", 3},
      {"molobadekas", "", 2},
      {"molobadekas", "+convention=other", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(error_kind(c.keyword, c.params), c.kind) << c.keyword << " " << c.params;
  for (const char* ok : {"+s=-999999.9", "+transpose=false", "+towgs84=1,2,3 +convention=coordinate_frame",
                         "+towgs84=1,2,3,0,0,1,0 +convention=position_vector", "+towgs84= 1 , 2 , 3 "}) {
    EXPECT_EQ(error_kind("helmert", ok), -1) << ok;
  }
}

TEST(NumberList, Forms) {
  // Blanks around a number, a leading plus and exponents are accepted. Empty text, a trailing
  // comma or another separator yields no list at all, not a shortened one, and a pair has to hold
  // exactly two numbers.
  EXPECT_EQ(parse_number_list(" 1, -2.5e1 ,+3"), (std::vector<double>{1, -25, 3}));
  EXPECT_FALSE(parse_number_list(""));
  EXPECT_FALSE(parse_number_list("1,"));
  EXPECT_FALSE(parse_number_list("1;2"));
  EXPECT_EQ(parse_number_pair("1,2").value(), (std::array<double, 2>{1, 2}));
  EXPECT_EQ(parse_number_pair("1").error().code(), 3);
  EXPECT_EQ(parse_number_pair("1,2,3").error().code(), 3);
}

}  // namespace
}  // namespace meridra::transformations
