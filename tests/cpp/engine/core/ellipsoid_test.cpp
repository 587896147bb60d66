#include "engine/core/ellipsoid.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "compiler/init_ellipsoid.hpp"
#include "compiler/tokenizer.hpp"

namespace meridra::engine {
namespace {

OpResult<Ellipsoid> from_text(const char* text) { return init_ellipsoid(tokenize_proj_string(text)); }

TEST(Ellipsoid, NamedRowsAndDerivedConstants) {
  auto wgs = Ellipsoid::named("WGS84");
  ASSERT_TRUE(wgs.ok());
  EXPECT_EQ(wgs->a, 6378137.0);
  EXPECT_NEAR(wgs->es, 0.0066943799901413165, 1e-18);
  EXPECT_EQ(wgs->literal_rf, 298.257223563);
  EXPECT_NEAR(wgs->b, 6356752.314245179, 1e-6);
  EXPECT_NEAR(wgs->n, 0.0016792203863837047, 1e-17);
  EXPECT_NEAR(wgs->e2s, wgs->es / (1 - wgs->es), 1e-17);
  EXPECT_NEAR(wgs->f, 1 / 298.257223563, 1e-15);

  auto grs = Ellipsoid::named("GRS80");
  ASSERT_TRUE(grs.ok());
  EXPECT_EQ(grs->literal_rf, 298.257222101);
  EXPECT_NEAR(grs->rf, 298.2572221010002, 1e-9);

  // Rows given by the semi-minor axis carry no literal reciprocal flattening.
  auto clrk66 = Ellipsoid::named("clrk66");
  ASSERT_TRUE(clrk66.ok());
  EXPECT_FALSE(clrk66->literal_rf.has_value());
  EXPECT_NEAR(clrk66->b, 6356583.8, 1e-6);

  for (const EllipsoidDef& def : ellipsoid_table()) EXPECT_TRUE(Ellipsoid::named(def.name).ok()) << def.name;
  // Each name finds the first of the table's rows with that name, and a name of no row none: every name
  // of the table, names that extend or shorten one, and names beside them in name order.
  const auto first_row = [](std::string_view name) -> const EllipsoidDef* {
    for (const EllipsoidDef& row : ellipsoid_table()) {
      if (row.name == name) return &row;
    }
    return nullptr;
  };
  for (const EllipsoidDef& def : ellipsoid_table()) {
    const std::string name(def.name);
    for (const std::string& asked : {name, name + "x", name.substr(0, name.size() - 1), "0" + name, name + " "}) {
      EXPECT_EQ(ellipsoid_def_by_name(asked), first_row(asked)) << asked;
    }
    EXPECT_NE(ellipsoid_def_by_name(name), nullptr) << name;
  }
  for (const char* none : {"", "A", "zzzz", "\x7f"}) EXPECT_EQ(ellipsoid_def_by_name(none), nullptr) << none;
  EXPECT_EQ(ellipsoid_table().size(), 46u);

  for (const char* bad : {"wgs84", "", "WGS84 "}) {
    auto r = Ellipsoid::named(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), OpErrorKind::InvalidEllipsoid);
  }
}

TEST(Ellipsoid, SphereAndConstructorValidation) {
  auto s = Ellipsoid::sphere(6371000);
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(std::isinf(s->rf));
  EXPECT_TRUE(std::isinf(s->rf2));
  EXPECT_TRUE(std::isinf(s->rn));
  EXPECT_EQ(s->e3, 0);
  EXPECT_EQ(s->b, s->a);
  EXPECT_EQ(Ellipsoid::from_a_b(7, 7)->es, 0);
  EXPECT_EQ(Ellipsoid::from_a_f(7, -0.0)->es, 0);
  const OpResult<Ellipsoid> bad[] = {
      Ellipsoid::sphere(0),        Ellipsoid::sphere(-1),        Ellipsoid::sphere(INFINITY),
      Ellipsoid::sphere(NAN),      Ellipsoid::from_a_es(1, 1),   Ellipsoid::from_a_es(1, -0.1),
      Ellipsoid::from_a_b(1, 2),   Ellipsoid::from_a_f(1, 1),    Ellipsoid::from_a_f(1, -0.5),
      Ellipsoid::from_a_rf(1, 0),  Ellipsoid::from_a_rf(0, 300), Ellipsoid::from_a_rf(1, NAN),
      // A flattening of 1 or more is no ellipsoid (b = a(1 - f) <= 0), though 2f - f² of f = 2 is a
      // sphere's 0 and of f = 1.5 the 0.75 of f = 0.5.
      Ellipsoid::from_a_f(1, 2),   Ellipsoid::from_a_f(1, 1.5),  Ellipsoid::from_a_rf(1, 0.5),
      Ellipsoid::from_a_rf(1, 0.75), Ellipsoid::from_a_rf(1, 1),
  };
  for (const auto& r : bad) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), OpErrorKind::IllegalArgValue);
  }
}

// The shape value a figure is defined by is kept as stated, and the reciprocal flattening reported for it
// is one rounding away from the definition. Clarke 1880 (IGN) is defined by a and b; its inverse
// flattening a / (a - b), computed exactly, is 293.4660212936269, where the eccentricity route gives
// 293.4660212936265.
TEST(Ellipsoid, DefiningShapeIsKept) {
  struct Case {
    OpResult<Ellipsoid> figure;
    std::optional<double> rf, b, f;
    double defining_rf, defining_b;
  };
  const Case cases[] = {
      {Ellipsoid::from_a_rf(6378137, 300), 300, {}, {}, 300, NAN},
      {Ellipsoid::from_a_b(6378249.2, 6356515), {}, 6356515, {}, 293.4660212936269, 6356515},
      {Ellipsoid::from_a_f(6378137, 0.25), {}, {}, 0.25, 4, NAN},
      {Ellipsoid::from_a_es(6378137, 0.0066943799901413165), {}, {}, {}, NAN, NAN},
      // Spheres keep no shape value, however they were given.
      {Ellipsoid::from_a_b(7, 7), {}, {}, {}, INFINITY, 7},
      {Ellipsoid::from_a_f(7, 0), {}, {}, {}, INFINITY, 7},
      {Ellipsoid::sphere(7), {}, {}, {}, INFINITY, 7},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.figure.ok());
    const Ellipsoid& e = *c.figure;
    EXPECT_EQ(e.literal_rf, c.rf) << e.fmt();
    EXPECT_EQ(e.literal_b, c.b) << e.fmt();
    EXPECT_EQ(e.literal_f, c.f) << e.fmt();
    // NaN: nothing was stated, so the derived value stands.
    EXPECT_EQ(e.defining_rf(), std::isnan(c.defining_rf) ? e.rf : c.defining_rf) << e.fmt();
    EXPECT_EQ(e.defining_b(), std::isnan(c.defining_b) ? e.b : c.defining_b) << e.fmt();
  }
  EXPECT_NE(Ellipsoid::from_a_b(6378249.2, 6356515)->rf, 293.4660212936269);
}

TEST(InitEllipsoid, ParameterRules) {
  struct Case {
    const char* text;
    double a;
    double es;
  };
  const double grs80_es = Ellipsoid::named("GRS80")->es;
  const double rf300_es = 2.0 / 300 - 1.0 / 90000;
  const Case cases[] = {
      {"+proj=merc", 6378137, grs80_es},
      {"+a=6378137", 6378137, 0},
      {"+rf=300", 6378137, rf300_es},
      {"+R=6371000 +ellps=WGS84", 6371000, 0},
      {"+f=0", 6378137, 0},
      {"+datum=unknown", 6378137, grs80_es},
      {"+datum=OSGB36", 6377563.396, Ellipsoid::named("airy")->es},
      {"+ellps=intl +a=6378000", 6378000, Ellipsoid::named("intl")->es},
      {"+a=6378000 +b=6356000", 6378000, 2 * (22.0 / 6378) - (22.0 / 6378) * (22.0 / 6378)},
      {"+es=0.5 +e=0.1", 6378137, 0.5},
      {"+e=0.1", 6378137, 0.01},
  };
  for (const Case& c : cases) {
    auto r = from_text(c.text);
    ASSERT_TRUE(r.ok()) << c.text;
    EXPECT_NEAR(r->a, c.a, 1e-6) << c.text;
    EXPECT_NEAR(r->es, c.es, 1e-15) << c.text;
    EXPECT_FALSE(r->literal_rf.has_value()) << c.text;
  }
  auto ra = from_text("+ellps=GRS80 +R_A");
  ASSERT_TRUE(ra.ok());
  EXPECT_NEAR(ra->a, 6371007.1810, 1e-3);
  EXPECT_EQ(ra->es, 0);
  auto rc = from_text("+ellps=GRS80 +R_C");
  EXPECT_NEAR(rc->a, Ellipsoid::named("GRS80")->b, 1e-6);

  struct Bad {
    const char* text;
    OpErrorKind kind;
  };
  const Bad bad[] = {
      {"+ellps=wgs84", OpErrorKind::InvalidEllipsoid}, {"+ellps", OpErrorKind::InvalidEllipsoid},
      {"+b=6000000", OpErrorKind::IllegalArgValue},    {"+a=1 +b=2", OpErrorKind::IllegalArgValue},
      {"+rf=1", OpErrorKind::IllegalArgValue},         {"+e=1", OpErrorKind::IllegalArgValue},
      {"+es=1", OpErrorKind::IllegalArgValue},         {"+R=-5", OpErrorKind::IllegalArgValue},
      {"+R_lat_a=95", OpErrorKind::IllegalArgValue},   {"+R_lat_g", OpErrorKind::IllegalArgValue},
      {"+f=nan", OpErrorKind::IllegalArgValue},
      // A flattening of 1 or more has 2f - f² of another figure (0 for f = 2), and a bare key no value.
      {"+rf=0.5", OpErrorKind::IllegalArgValue},       {"+a=1 +f=2", OpErrorKind::IllegalArgValue},
      {"+a=1 +f=1.5", OpErrorKind::IllegalArgValue},   {"+a=1 +rf", OpErrorKind::IllegalArgValue},
  };
  for (const Bad& b : bad) {
    auto r = from_text(b.text);
    ASSERT_FALSE(r.ok()) << b.text;
    EXPECT_EQ(r.error().kind(), b.kind) << b.text;
  }
  // The refusal names the parameter as written.
  EXPECT_EQ(from_text("+a=6378137 +rf=0.5").error().fmt(),
            "\"+rf=0.5\" is no inverse flattening: it must be greater than 1");
  EXPECT_EQ(from_text("+ellps=wgs84").error().fmt(), "\"+ellps=wgs84\" names no built-in ellipsoid");
}

}  // namespace
}  // namespace meridra::engine
