/*
 * Exercises the projection registry and the dual-number helpers used for derivative-based
 * inverses. The registry tests build projections by keyword from one shared context, then walk the
 * family tables to check the keyword query against them. The helper tests compare dual-number
 * values and slopes with closed formulas and central differences, and finally drive the Newton
 * refinement with tiny forward functions whose outcome can be worked out by hand.
 */
#include "projections/registry.hpp"

#include <cmath>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "compiler/tokenizer.hpp"
#include "projections/dual_refine.hpp"
#include "projections/families.hpp"
#include "projections/latlong.hpp"

namespace meridra::projections {
namespace {
using engine::DualPair;

using engine::OpErrorKind;
using engine::Dual;

TEST(Registry, LatLongKeywordsAndUnknownKeywords) {
  engine::Ellipsoid el = *engine::Ellipsoid::named("WGS84");
  engine::ParamList params;
  engine::ProjectionContext ctx{el, params, 0, 1};
  for (const char* kw : {"latlong", "longlat", "latlon", "lonlat"}) {
    auto r = projection_by_name(kw, ctx);
    ASSERT_TRUE(r.ok()) << kw;
    EXPECT_TRUE(r->is_latlong);
    EXPECT_EQ(r->x0, 0.0);
    EXPECT_EQ(r->y0, 0.0);
    EXPECT_FALSE(r->lam0.has_value());
    EXPECT_EQ(r->left, engine::IoUnits::Radians);
    EXPECT_EQ(r->right, engine::IoUnits::Radians);
    EXPECT_EQ(r->ad, nullptr);
    EXPECT_EQ(r->operation->fmt(), "LatLong");
    EXPECT_EQ(*r->operation->fwd4d({1, 2, 3, 4}), (engine::Coord4{1, 2, 3, 4}));
    EXPECT_EQ(*r->operation->inv({1, 2}), (engine::Coord2{1, 2}));
  }
  // Matching is exact: different capitals, a trailing blank or a mere prefix such as "tm" all make
  // the keyword unknown.
  for (const char* kw : {"LatLong", "", "TMerc", "tmerc ", "tm", "misr", "rsom", "pipeline"}) {
    auto r = projection_by_name(kw, ctx);
    ASSERT_FALSE(r.ok()) << kw;
    EXPECT_EQ(r.error().kind(), OpErrorKind::InvalidOp) << kw;
    EXPECT_EQ(r.error().fmt(), "invalid PROJ string syntax or operation");
  }
  // A constructor's error is final: later families are not asked.
  auto sphere = engine::Ellipsoid::sphere(1);
  engine::ProjectionContext sctx{*sphere, params, 0, 1};
  // Building etmerc on a sphere fails while tmerc succeeds. Had the search moved on after that
  // failure, it would have ended in InvalidOp like the unknown keywords above.
  EXPECT_EQ(projection_by_name("etmerc", sctx).error().kind(), OpErrorKind::IllegalArgValue);
  EXPECT_TRUE(projection_by_name("tmerc", sctx).ok());
}

// The registry answers whether a keyword is a projection from its families' tables, without building:
// 163 keywords, each in one family only; texts that are not keywords (other operations included) are not.
TEST(Registry, KeywordQuestion) {
  std::set<std::string_view> seen;
  std::size_t count = 0;
  for (Family family : {geographic_family(), cylindrical_family(), conic_family(), azimuthal_family(),
                        pseudocylindrical_family(), misc_projection_family(), modster_family(),
                        root_projection_family(), oblique_family(), polyhedral_family(), interrupted_family(),
                        satellite_family()}) {
    for (const FamilyEntry& entry : family) {
      ++count;
      seen.insert(entry.keyword);
      EXPECT_TRUE(is_projection_keyword(entry.keyword)) << entry.keyword;
    }
  }
  EXPECT_EQ(count, 163u);
  // A repeated keyword raises count but not the set's size, so both must be 163 to rule out
  // duplicates; adding a projection means raising both numbers.
  EXPECT_EQ(seen.size(), 163u);
  for (const char* kw : {"LatLong", "", "TMerc", "tmerc ", "tm", "misr", "rsom", "pipeline", "cart", "helmert"}) {
    EXPECT_FALSE(is_projection_keyword(kw)) << kw;
  }
}

TEST(DualHelpers, MatchThePlainFunctionsAndTheirDerivatives) {
  const double e = 0.08181919084262149;
  const double one_es = 1 - e * e;
  for (double phi : {-1.2, -0.3, 0.0, 0.4, 1.3}) {
    // Only phi is seeded, as the second variable, so the slope along the first must stay exactly
    // 0.
    Dual p = Dual::second(phi);
    Dual s = sin(p);
    Dual t = tsfn_dual(p, s, e);
    double plain = std::exp(e * std::atanh(e * std::sin(phi))) * std::tan(M_PI / 4 - phi / 2);
    EXPECT_NEAR(t.v, plain, 1e-13);
    // Central difference: truncation is of order h squared and rounding roughly 1e-16 / h = 1e-10,
    // both far below the 1e-6 tolerance.
    const double h = 1e-6;
    auto ts = [&](double f) { return std::exp(e * std::atanh(e * std::sin(f))) * std::tan(M_PI / 4 - f / 2); };
    EXPECT_NEAR(t.d2, (ts(phi + h) - ts(phi - h)) / (2 * h), 1e-6);
    EXPECT_EQ(t.d1, 0);
    Dual q = qsfn_dual(s, e, one_es);
    auto qs = [&](double f) {
      double x = e * std::sin(f);
      return one_es * (std::sin(f) / (1 - x * x) + std::log((1 + x) / (1 - x)) / (2 * e));
    };
    EXPECT_NEAR(q.v, qs(phi), 1e-13);
    EXPECT_NEAR(q.d2, (qs(phi + h) - qs(phi - h)) / (2 * h), 1e-6);
  }
  // For tiny e the logarithm term tends to sin(phi), giving 2 sin(phi) in total. Evaluating it
  // directly at e = 1e-8 would lose about half the digits, as the rounding of 1 + x is divided by
  // 2e-8.
  Dual flat = qsfn_dual(sin(Dual::first(0.5)), 1e-8, 1);
  EXPECT_NEAR(flat.v, 2 * std::sin(0.5), 1e-15);
  EXPECT_NEAR(flat.d1, 2 * std::cos(0.5), 1e-15);
}

TEST(DualHelpers, NewtonRefinementConvergesClampsAndFails) {
  // x = lam, y = phi + phi^3 inverts to the expected point.
  DualForward cubic = [](Dual lam, Dual phi) -> engine::OpResult<DualPair> {
    return DualPair{lam, phi + phi * phi * phi};
  };
  auto r = refine_inverse_dual(cubic, 0.3, 0.5 + 0.125, 0, 0);
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(r->x.v, 0.3, 1e-10);
  EXPECT_NEAR(r->y.v, 0.5, 1e-10);
  EXPECT_EQ(r->y.d2, 0);
  // The northing ignores phi, so the Jacobian determinant is 0 and no Newton step exists; this is
  // reported differently from running out of iterations.
  DualForward flat = [](Dual lam, Dual) -> engine::OpResult<DualPair> { return DualPair{lam, Dual(0.0)}; };
  EXPECT_EQ(refine_inverse_dual(flat, 0.3, 1, 0, 0).error().kind(), OpErrorKind::OutsideProjectionDomain);
  // A target beyond the pole: the latitude is held at the clamp and the iteration gives up.
  DualForward linear = [](Dual lam, Dual phi) -> engine::OpResult<DualPair> { return DualPair{lam, phi}; };
  // The target 2 exceeds pi / 2, about 1.571, so a residual of at least 0.43 always remains.
  EXPECT_EQ(refine_inverse_dual(linear, 0, 2, 0, 0).error().kind(), OpErrorKind::NoConvergence);
}

}  // namespace
}  // namespace meridra::projections
