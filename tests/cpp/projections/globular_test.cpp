// The globular and miscellaneous world projections and the CalCOFI grid: keyword table, inverses where
// they exist, the fixed points each formula defines, and CalCOFI's own numbers and step overrides.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support.hpp"
#include "compiler/compile.hpp"
#include "engine/core/pj.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

TEST(Globular, EveryKeywordBuilds) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"larr", false},   {"lask", false},   {"vandg", true},   {"bacon", false},   {"apian", false},
      {"ortel", false},  {"nicol", false},  {"gins8", false},  {"vandg2", false},  {"vandg3", false},
      {"vandg4", false}, {"august", false}, {"calcofi", true}, {"bertin1953", false},
  };
  for (auto [kw, inverse] : cases) {
    engine::OperationSetup s = built(kw);
    ASSERT_TRUE(s.operation) << kw;
    EXPECT_EQ(s.operation->has_inverse(), inverse) << kw;
    EXPECT_FALSE(s.ad) << kw;
    if (!inverse) {
      EXPECT_EQ(kind_of(s.operation->inv(Coord2{0.1, 0.1})), 21) << kw;
    }
    // Every forward maps the origin of the map to the origin.
    if (std::string(kw) != "calcofi" && std::string(kw) != "bertin1953") {
      auto o = s.operation->fwd(Coord2{0, 0});
      ASSERT_TRUE(o.has_value()) << kw;
      EXPECT_EQ(o->x, 0) << kw;
      EXPECT_EQ(o->y, 0) << kw;
    }
  }
  for (const char* kw : {"vand", "vandg5", "Larr", "bertin195", "calcof"}) EXPECT_EQ(kind_of(make(kw)), 0) << kw;
}

TEST(Globular, StatesFromKeywordAndFlags) {
  EXPECT_EQ(built("vandg", "+over").operation->fmt(), "Vandg { over: true }");
  EXPECT_EQ(built("vandg", "+over=F").operation->fmt(), "Vandg { over: false }");
  EXPECT_EQ(built("vandg").operation->fmt(), "Vandg { over: false }");
  EXPECT_EQ(built("apian").operation->fmt(), "Bacon { bacn: false, ortl: false }");
  EXPECT_EQ(built("ortel").operation->fmt(), "Bacon { bacn: false, ortl: true }");
  EXPECT_EQ(built("vandg3").operation->fmt(), "Vandg2 { vdg3: true }");
  EXPECT_EQ(built("calcofi", "", wgs84()).operation->fmt(), "CalCOFI { e: 0.08181919084262149, is_sphere: false }");
}

// Van der Grinten I: round trips over the map, the closed forms on the axes, and the domain.
TEST(Globular, VanDerGrintenRoundTripsAndAxes) {
  engine::OperationSetup s = built("vandg");
  std::vector<Coord2> pts;
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = -170; lon <= 170; lon += 34) pts.push_back({lon, lat});
  expect_round_trips(*s.operation, pts, 1e-9 * kDegToRad);
  const auto& op = *s.operation;
  auto eq = op.fwd(Coord2{1.2, 0});
  EXPECT_EQ(eq->x, 1.2);
  EXPECT_EQ(eq->y, 0);
  auto cm = op.fwd(Coord2{0, -0.5});
  EXPECT_EQ(cm->x, 0);
  EXPECT_DOUBLE_EQ(cm->y, -kPi * std::tan(std::asin(0.5 / kHalfPi) / 2));
  auto pole = op.fwd(Coord2{1, kHalfPi});
  EXPECT_DOUBLE_EQ(pole->y, kPi * std::tan(kQuarterPi));
  EXPECT_EQ(kind_of(op.fwd(Coord2{0, kHalfPi * (1 + 1e-9)})), 9);
  auto origin = op.inv(Coord2{0, 0});
  EXPECT_EQ(origin->x, 0);
  EXPECT_EQ(origin->y, 0);
  // Beyond the antimeridian "over" mirrors the meridian's curvature.
  auto plain = op.fwd(Coord2{4, 0.5});
  auto over = built("vandg", "+over").operation->fwd(Coord2{4, 0.5});
  ASSERT_TRUE(plain && over);
  EXPECT_NE(plain->x, over->x);
}

// The forward-only projections on their axes and bounding lines.
TEST(Globular, ForwardOnlyFixedPoints) {
  auto f = [](const char* kw, Coord2 lp) { return *built(kw).operation->fwd(lp); };
  // The two van der Grinten II variants agree on the central meridian.
  EXPECT_DOUBLE_EQ(f("vandg2", {0, 0.6}).y, f("vandg3", {0, 0.6}).y);
  EXPECT_EQ(f("vandg4", {0.7, 0}).x, 0.7);
  EXPECT_EQ(f("vandg4", {0, 0.7}).y, 0.7);
  EXPECT_DOUBLE_EQ(f("bacon", {0.3, 0.4}).y, kHalfPi * std::sin(0.4));
  EXPECT_EQ(f("apian", {0.3, 0.4}).y, 0.4);
  EXPECT_EQ(f("ortel", {1e-11, 0.4}).x, 0);
  EXPECT_DOUBLE_EQ(f("ortel", {kHalfPi, 0}).x, kHalfPi + std::sqrt(2.4674011002723395 + 1e-10) - kHalfPi);
  EXPECT_NE(f("apian", {2, 0.3}).x, f("ortel", {2, 0.3}).x);
  Coord2 bound = f("nicol", {kHalfPi, 0.5});
  EXPECT_DOUBLE_EQ(bound.x, kHalfPi * std::cos(0.5));
  EXPECT_DOUBLE_EQ(bound.y, kHalfPi * std::sin(0.5));
  EXPECT_EQ(f("nicol", {0.5, kHalfPi}).y, kHalfPi);
  EXPECT_EQ(f("larr", {0.9, 0}).x, 0.9);
  EXPECT_EQ(f("lask", {0, 0.5}).x, 0);
  EXPECT_EQ(f("gins8", {0, 0.5}).y, 0.5 * (1 + 0.08333333333333333 * 0.25));
  double x1 = std::sin(0.4) / (1 + std::cos(0.4));
  EXPECT_DOUBLE_EQ(f("august", {0.8, 0}).x, 1.333333333333333 * x1 * (x1 * x1 + 3));
  // Bertin: finite everywhere, the two hemispheres corrected differently.
  for (double lon = -180; lon <= 180; lon += 30)
    for (double lat = -90; lat <= 90; lat += 30) {
      Coord2 b = f("bertin1953", {lon * kDegToRad, lat * kDegToRad});
      EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y)) << lon << " " << lat;
    }
}

// CalCOFI: line 80, station 60 at 121.15 W 34.15 N; the step's own origin never applies.
TEST(Globular, CalcofiGrid) {
  for (const engine::Ellipsoid* el : {&unit_sphere(), &wgs84()}) {
    engine::OperationSetup s = built("calcofi", "", *el);
    EXPECT_EQ(s.right, engine::IoUnits::Projected);
    EXPECT_EQ(s.lam0, 0.0);
    EXPECT_EQ(s.x0, 0.0);
    EXPECT_EQ(s.y0, 0.0);
    EXPECT_EQ(s.over, true);
    auto back = s.operation->inv(Coord2{80, 60});
    EXPECT_NEAR(back->x, -2.11446638879113, 1e-15);
    EXPECT_NEAR(back->y, 0.5960299395560635, 1e-15);
    auto xy = s.operation->fwd(Coord2{-121.15 * kDegToRad, 34.15 * kDegToRad});
    EXPECT_NEAR(xy->x, 80, 1e-9);
    EXPECT_NEAR(xy->y, 60, 1e-9);
    std::vector<Coord2> pts;
    for (double lat = -60; lat <= 60; lat += 15)
      for (double lon = -170; lon <= 170; lon += 34) pts.push_back({lon, lat});
    expect_round_trips(*s.operation, pts, 1e-9 * kDegToRad);
    EXPECT_EQ(kind_of(s.operation->fwd(Coord2{0, kHalfPi})), 9);
  }
  auto plain = engine::operation_from_proj_string("+proj=calcofi +ellps=clrk66");
  auto moved = engine::operation_from_proj_string("+proj=calcofi +ellps=clrk66 +lon_0=20 +x_0=5 +y_0=7");
  ASSERT_TRUE(plain && moved);
  engine::Coord4 p{-120 * kDegToRad, 33 * kDegToRad, 0, 0};
  auto a = plain->apply_fwd(p), b = moved->apply_fwd(p);
  ASSERT_TRUE(a && b) << (a ? b.error().fmt() : a.error().fmt());
  EXPECT_EQ(a->x, b->x);
  EXPECT_EQ(a->y, b->y);
  EXPECT_GT(a->x, 80);  // south-east of the origin: a larger line number
}

}  // namespace
}  // namespace meridra::projections::testing
