#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/angles.hpp"
#include "engine/core/contexts.hpp"
#include "engine/core/ellipsoid.hpp"
#include "compiler/tokenizer.hpp"
#include "model_files.hpp"
#include "transformations/registry.hpp"
#include "transformations/transformations/defmodel.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using test::bbox;
using test::component;
using test::ModelDoc;

using engine::kDegToRad;
const std::string kDegreeUnits = R"("horizontal_offset_unit": "degree", "horizontal_offset_method": "addition")";

engine::CoordOperationPtr build(const ModelDoc& doc, engine::FileMap files = {}) {
  files.add("enu.tif", test::enu_tiff());
  files.add("m.json", doc.bytes());
  const engine::Ellipsoid ell = engine::Ellipsoid::named("GRS80").value();
  const engine::ParamList list = engine::tokenize_proj_string("+model=m.json");
  auto r = transformation_by_name("defmodel", engine::TransformationContext{ell, list, files});
  if (!r.ok()) throw std::runtime_error("defmodel: " + r.error().fmt() + " " + doc.text());
  return std::move(r.value().operation);
}

// What the addition method gives for (east, north) metres at a latitude, on GRS80.
std::pair<double, double> added(double lon, double lat, double east, double north) {
  const engine::Ellipsoid e = engine::Ellipsoid::named("GRS80").value();
  const double w = 1 - e.es * std::sin(lat) * std::sin(lat);
  return {lon + east * std::sqrt(w) / (e.a * std::cos(lat)), lat + north * e.a * w * std::sqrt(w) / (e.b * e.b)};
}

TEST(DefmodelEval, BilinearThreeDInMetres) {
  ModelDoc d;
  d.components = {component("3d", "enu.tif")};
  const auto op = build(d);
  struct Case {
    double lon, lat;      // degrees
    double e, n, up;      // expected displacement
    bool round_trip;      // false where the displaced point leaves the component's extent
  };
  const Case cases[] = {
      {0, 0, 1.5, 9, 111, true},
      {0.5, 0.5, 2.0, 9.5, 115.5, true},
      {1, 1, 2.5, 10, 120, false},  // on the northern and eastern node lines: the last cell, fraction 1
      {-1, -1, 0.5, 8, 102, true},
  };
  for (const Case& c : cases) {
    auto r = op->fwd4d({c.lon * kDegToRad, c.lat * kDegToRad, 5, 2020});
    ASSERT_TRUE(r.ok()) << c.lon;
    const auto [lon, lat] = added(c.lon * kDegToRad, c.lat * kDegToRad, c.e, c.n);
    EXPECT_NEAR(r->x, lon, 1e-15) << c.lon;
    EXPECT_NEAR(r->y, lat, 1e-15) << c.lon;
    EXPECT_NEAR(r->z, 5 + c.up, 1e-9);
    EXPECT_EQ(r->t, 2020);
    if (!c.round_trip) continue;
    auto back = op->inv4d(*r);
    ASSERT_TRUE(back.ok());
    EXPECT_NEAR(back->x, c.lon * kDegToRad, 1e-12);
    EXPECT_NEAR(back->y, c.lat * kDegToRad, 1e-12);
    EXPECT_NEAR(back->z, 5, 1e-3);
  }
  // Outside the component's extent the component is skipped; the model extent still holds the point.
  auto skipped = op->fwd4d({20 * kDegToRad, 20 * kDegToRad, 5, 2020});
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(*skipped, (Coord4{20 * kDegToRad, 20 * kDegToRad, 5, 2020}));
  EXPECT_EQ(op->fmt().rfind("Defmodel { a: 6378137.0, b: 6356752.314140", 0), 0u);
}

TEST(DefmodelEval, ExtentTimeAndErrors) {
  ModelDoc d;
  d.units = kDegreeUnits;
  d.extent = bbox(-10, -10, 10, 10);
  d.time_extent = R"({"first": "2000-01-01T00:00:00Z", "last": "2010-01-01T00:00:00Z"})";
  const auto op = build(d);
  struct Case {
    Coord4 in;
    int fwd_kind;  // -1: success
    int inv_kind;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {{0, 0, 0, 2005}, -1, -1},
      {{0, -10.05 * kDegToRad, 0, 2005}, 7, -1},  // 0.05 degree south: the inverse takes the edge
      {{0, -10.2 * kDegToRad, 0, 2005}, 7, 7},
      // East of the extent the longitude first wraps a full turn west, out of the inverse's reach.
      {{10.05 * kDegToRad, 0, 0, 2005}, 7, 7},
      {{-10.05 * kDegToRad, 0, 0, 2005}, 7, -1},
      {{0, 0, 0, 2010 + 1.0 / 365}, 7, 7},
      {{0, 0, 0, 1999.99}, 7, 7},
      {{0, 0, 0, nan}, 14, 14},
      {{0, 0, 0, std::numeric_limits<double>::infinity()}, 14, 14},
      {{nan, 0, 0, 2005}, 7, 7},
  };
  for (const Case& c : cases) {
    auto f = op->fwd4d(c.in);
    auto i = op->inv4d(c.in);
    EXPECT_EQ(f.ok() ? -1 : f.error().code(), c.fwd_kind) << c.in.y << " " << c.in.t;
    EXPECT_EQ(i.ok() ? -1 : i.error().code(), c.inv_kind) << c.in.y << " " << c.in.t;
  }
  // No components: the point comes back unchanged.
  auto same = op->fwd4d({0.1, -0.1, 7, 2001});
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, (Coord4{0.1, -0.1, 7, 2001}));
}

TEST(DefmodelEval, WrapsLongitudeIntoTheExtent) {
  // Degree offsets from an NTv2 grid around -160 degrees: its (latitude, longitude) arc-second bands are
  // read as (east, north) degrees.
  const std::vector<test::SubgridSpec> sub = {{"A", "NONE", 0, 7200, 576000, 579600, 3600, 3600}};
  engine::FileMap files;
  files.add("a.gsb", test::ntv2_file(sub));
  ModelDoc d;
  d.units = kDegreeUnits;
  d.components = {component("horizontal", "a.gsb", test::constant(), "bilinear", bbox(-161, 0, -160, 2))};
  const auto op = build(d, files);
  // Halfway between the columns at -160 and -161 degrees, on row 1 from the south: latitude shift 1",
  // longitude shift (0.5 + 0.5)" west, i.e. -1" east.
  auto r = op->fwd4d({199.5 * kDegToRad, 1 * kDegToRad, 0, 2000});
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(r->x, 199.5 * kDegToRad - 1.0 / 3600 * kDegToRad, 1e-12);
  EXPECT_NEAR(r->y, 1 * kDegToRad + 1.0 / 3600 * kDegToRad, 1e-12);
  auto back = op->inv4d(*r);
  ASSERT_TRUE(back.ok());
  EXPECT_NEAR(back->x, 199.5 * kDegToRad, 1e-12);
  EXPECT_NEAR(back->y, 1 * kDegToRad, 1e-12);

  // The same grid cannot serve a model in metres, nor a vertical component.
  ModelDoc metres;
  metres.components = {component("horizontal", "a.gsb", test::constant(), "bilinear", bbox(-161, 0, -160, 2))};
  EXPECT_THROW(build(metres, files), std::runtime_error);
  ModelDoc vertical;
  vertical.components = {component("vertical", "a.gsb", test::constant(), "bilinear", bbox(-161, 0, -160, 2))};
  EXPECT_THROW(build(vertical, files), std::runtime_error);
}

TEST(DefmodelEval, NoDataNodeIsNoResult) {
  engine::FileMap files;
  // GTX marks -88.8888 as no data; the node at the north-east corner has none.
  files.add("hole.gtx", test::gtx_file(-1, -1, 1, 1, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, -88.8888f}));
  ModelDoc d;
  d.components = {component("vertical", "hole.gtx")};
  const auto op = build(d, files);
  auto good = op->fwd4d({-0.5 * kDegToRad, -0.5 * kDegToRad, 0, 2000});
  ASSERT_TRUE(good.ok());
  EXPECT_NEAR(good->z, 1, 1e-12);
  for (auto r : {op->fwd4d({0.5 * kDegToRad, 0.5 * kDegToRad, 0, 2000}),
                 op->inv4d({0.5 * kDegToRad, 0.5 * kDegToRad, 0, 2000})}) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code(), 7);
  }
}

TEST(DefmodelEval, BandsTheTypeNeeds) {
  engine::FileMap files;
  files.add("two.tif", test::enu_tiff(2));
  files.add("one.gtx", test::gtx_file(-1, -1, 1, 1, 3, 3, std::vector<float>(9, 4)));
  struct Case {
    const char* type;
    const char* file;
    int kind;
  };
  const Case cases[] = {
      {"vertical", "one.gtx", -1}, {"vertical", "two.tif", 7}, {"vertical", "enu.tif", -1},
      {"3d", "two.tif", 7},        {"horizontal", "one.gtx", 7}, {"horizontal", "two.tif", -1},
  };
  for (const Case& c : cases) {
    ModelDoc d;
    d.components = {component(c.type, c.file)};
    auto r = build(d, files)->fwd4d({0, 0, 0, 2000});
    EXPECT_EQ(r.ok() ? -1 : r.error().code(), c.kind) << c.type << " " << c.file;
  }
}

TEST(DefmodelEval, GeocentricFormsAgreeWithAdditionForSmallOffsets) {
  ModelDoc plain;
  plain.components = {component("horizontal", "enu.tif")};
  ModelDoc geo_interp;
  geo_interp.components = {component("horizontal", "enu.tif", test::constant(), "geocentric_bilinear")};
  ModelDoc geo_method;
  geo_method.units = R"("horizontal_offset_unit": "metre", "horizontal_offset_method": "geocentric")";
  geo_method.components = {component("horizontal", "enu.tif")};
  const Coord4 at{0.3 * kDegToRad, 0.7 * kDegToRad, 0, 2000};
  const auto a = build(plain)->fwd4d(at);
  const auto b = build(geo_interp)->fwd4d(at);
  const auto c = build(geo_method)->fwd4d(at);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  // Ten metres over one-degree cells: the forms differ by less than a millimetre (1.6e-10 rad).
  EXPECT_NEAR(b->x, a->x, 1e-10);
  EXPECT_NEAR(b->y, a->y, 1e-10);
  EXPECT_NEAR(c->x, a->x, 1e-11);
  EXPECT_NEAR(c->y, a->y, 1e-11);
  EXPECT_NE(b->x, at.x);
  auto back = build(geo_method)->inv4d(*c);
  ASSERT_TRUE(back.ok());
  EXPECT_NEAR(back->y, at.y, 1e-12);
}

TEST(DefmodelEval, TimeFunctionsScaleTheDisplacement) {
  ModelDoc d;
  d.components = {
      component("vertical", "enu.tif", R"({"type": "step", "parameters": {"step_epoch": "2005-01-01T00:00:00Z"}})"),
      component("vertical", "enu.tif",
                R"({"type": "velocity", "parameters": {"reference_epoch": "2000-01-01T00:00:00Z"}})"),
  };
  const auto op = build(d);
  // Up at (0, 0) is 111 m.
  EXPECT_NEAR(op->fwd4d({0, 0, 0, 2000})->z, 0, 1e-9);
  EXPECT_NEAR(op->fwd4d({0, 0, 0, 2004})->z, 4 * 111, 1e-9);
  EXPECT_NEAR(op->fwd4d({0, 0, 0, 2005})->z, 111 + 5 * 111, 1e-9);
}

}  // namespace
}  // namespace meridra::transformations
