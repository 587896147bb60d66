#include <gtest/gtest.h>

#include <cmath>

#include "../build_op.hpp"
#include "transformations/transformations/horner.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using testing::error_kind;
using testing::op;
using testing::state_of;

TEST(Horner, EvaluationOrderOfCoefficients) {
  // Degree 2: u = U0 + U1 e + U2 e^2 + U3 n + U4 e n + U5 n^2, v likewise with e and n exchanged.
  const std::vector<double> u{1, 2, 3, 4, 5, 6};
  const std::vector<double> v{-1, 7, 0.5, 2, -3, 1.5};
  const double e = 0.3, n = -1.7;
  const auto r = horner_eval(2, u, v, e, n, 0);
  EXPECT_NEAR(r[0], 1 + 2 * e + 3 * e * e + 4 * n + 5 * e * n + 6 * n * n, 1e-12);
  EXPECT_NEAR(r[1], -1 + 7 * n + 0.5 * n * n + 2 * e - 3 * n * e + 1.5 * e * e, 1e-12);
  // first = 1: the terms without the outer variable are dropped and the rest divided by it.
  const auto q = horner_eval(2, u, v, e, n, 1);
  EXPECT_NEAR(q[0], 4 + 5 * e + 6 * n, 1e-12);
  EXPECT_NEAR(q[1], 2 - 3 * n + 1.5 * e, 1e-12);
}

TEST(Horner, LinearForwardAndIterativeInverse) {
  auto h = op("horner", "+deg=1 +fwd_u=10,1,0 +fwd_v=20,1,0");
  EXPECT_EQ(h->fwd4d({3, 4, 5, 6}).value(), (Coord4{13, 24, 5, 6}));
  EXPECT_EQ(h->inv4d({13, 24, 5, 6}).value(), (Coord4{3, 4, 5, 6}));
  EXPECT_TRUE(h->has_inverse());
}

TEST(Horner, QuadraticIterativeInverseWithOrigin) {
  auto h = op("horner", "+deg=2 +fwd_origin=1000,2000 +fwd_u=5,1.01,1e-6,0.02,2e-6,-1e-6 "
                        "+fwd_v=-3,0.99,2e-6,-0.01,1e-6,3e-6 +inv_tolerance=1e-9");
  const Coord4 p{1250, 1800, 0, 0};
  const Coord4 f = h->fwd4d(p).value();
  const Coord4 b = h->inv4d(f).value();
  EXPECT_NEAR(b.x, p.x, 1e-7);
  EXPECT_NEAR(b.y, p.y, 1e-7);
}

TEST(Horner, InverseCoefficientsAndOrigins) {
  // With inverse lists the inverse subtracts inv_origin, which defaults to (0, 0).
  auto h = op("horner", "+deg=1 +fwd_origin=100,100 +fwd_u=0,2,0 +fwd_v=0,2,0 +inv_u=0,0.5,0 +inv_v=0,0.5,0");
  EXPECT_EQ(h->fwd4d({101, 103, 0, 0}).value(), (Coord4{2, 6, 0, 0}));
  EXPECT_EQ(h->inv4d({2, 6, 0, 0}).value(), (Coord4{1, 3, 0, 0}));
  auto with = op("horner", "+deg=1 +fwd_u=0,2,0 +fwd_v=0,2,0 +inv_u=0,0.5,0 +inv_v=0,0.5,0 +inv_origin=2,2");
  EXPECT_EQ(with->inv4d({4, 6, 0, 0}).value(), (Coord4{1, 2, 0, 0}));
  // Only one inverse list: ignored, the inverse iterates from the forward.
  auto half = op("horner", "+deg=1 +fwd_u=10,1,0 +fwd_v=20,1,0 +inv_u=0,5,0");
  EXPECT_FALSE(state_of<Horner>(half).has_inv);
  EXPECT_EQ(half->inv4d({13, 24, 0, 0}).value(), (Coord4{3, 4, 0, 0}));
}

TEST(Horner, ComplexMode) {
  // Degree 1: W = (c0 + i c1) + (c2 + i c3) Z with Z = dy + i dx; result (Im W, Re W).
  auto h = op("horner", "+deg=1 +fwd_c=10,20,2,0");
  EXPECT_FALSE(h->has_inverse());
  EXPECT_EQ(h->fwd4d({3, 4, 5, 6}).value(), (Coord4{20 + 2 * 3, 10 + 2 * 4, 5, 6}));
  EXPECT_EQ(h->inv4d({1, 2, 3, 4}).error().code(), 21);
  auto neg = op("horner", "+deg=1 +fwd_c=0,0,1,0 +uneg +vneg +inv_c=0,0,1,0");
  EXPECT_TRUE(neg->has_inverse());
  EXPECT_EQ(neg->fwd4d({3, 4, 0, 0}).value(), (Coord4{-3, -4, 0, 0}));
  EXPECT_EQ(neg->inv4d({-3, -4, 0, 0}).value(), (Coord4{3, 4, 0, 0}));
  auto rot = op("horner", "+deg=1 +fwd_c=0,0,0,1");  // multiply by i
  EXPECT_EQ(rot->fwd4d({3, 4, 0, 0}).value(), (Coord4{4, -3, 0, 0}));
}

TEST(Horner, RangeAndConvergence) {
  auto h = op("horner", "+deg=1 +fwd_u=0,1,0 +fwd_v=0,1,0");
  EXPECT_EQ(h->fwd4d({500000.5, 0, 0, 0}).error().code(), 9);
  EXPECT_TRUE(h->fwd4d({500000, -500000, 0, 0}).ok());
  EXPECT_EQ(op("horner", "+deg=1 +fwd_u=0,0,0 +fwd_v=0,0,0")->inv4d({1, 1, 0, 0}).error().code(), 13);
  // A polynomial whose Newton steps never settle within the limit.
  auto wild = op("horner", "+deg=2 +fwd_u=0,1,-1,0,0,0 +fwd_v=0,1,-1,0,0,0 +inv_tolerance=1e-300");
  EXPECT_EQ(wild->inv4d({1, 1, 0, 0}).error().code(), 13);
}

TEST(Horner, ParameterErrors) {
  struct Case {
    const char* params;
    int kind;
  };
  const Case cases[] = {
      {"+fwd_u=0,1,0 +fwd_v=0,1,0", 2},
      {"+deg=x +fwd_u=0,1,0 +fwd_v=0,1,0", 2},
      {"+deg=0 +fwd_u=0 +fwd_v=0", 3},
      {"+deg=1 +fwd_v=0,1,0", 2},
      {"+deg=1 +fwd_u=0,1,0", 2},
      {"+deg=2 +fwd_u=1,2,3,4,5 +fwd_v=1,2,3,4,5,6", 3},
      {"+deg=2 +fwd_u=1,2,3,4,5,6,7 +fwd_v=1,2,3,4,5,6", 3},
      {"+deg=2 +fwd_c=1,2,3,4,5", 3},
      {"+deg=2 +fwd_c=1,2,3,4,5,6,7", 3},
      {"+deg=1 +fwd_c=1,2,3,4 +inv_c=1,2", 3},
      {"+deg=1 +fwd_u=0,1,0 +fwd_v=0,1,0 +fwd_origin=1", 3},
      {"+deg=1 +fwd_u=0,1,0 +fwd_v=0,1,0 +inv_origin=1,2,3", 3},
      {"+deg=1 +fwd_u=0,1,0 +fwd_v=0,1,0 +inv_u=1 +inv_v=0,1,0", 3},
      {"+deg=1 +fwd_u=0,a,0 +fwd_v=0,1,0", 3},
      // Coefficient counts of these degrees overflow; refused before anything is sized from them.
      {"+deg=9223372036854775807 +fwd_u=1 +fwd_v=1", 3},
      {"+deg=6074001000 +fwd_u=1,2,3 +fwd_v=1,2,3", 3},
      {"+deg=4611686018427387904 +fwd_c=1,2", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(error_kind("horner", c.params), c.kind) << c.params;
}

}  // namespace
}  // namespace meridra::transformations
