#include "crs/factory/pipeline_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compiler/compile.hpp"
#include "crs/factory/step_text.hpp"
#include "factory_test_support.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;

constexpr const char* kIntl = "+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs";
constexpr const char* kWgs84 = "+proj=longlat +ellps=WGS84 +no_defs";
constexpr const char* kUtm32 = "+proj=utm +zone=32 +units=m +ellps=WGS84 +no_defs";

TEST(CrsToCrsPipeline, ExactTexts) {
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{kWgs84, kWgs84}, "+proj=pipeline +step +proj=noop"},
      {{kIntl, kWgs84},
       "+proj=pipeline +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-98 +z=-121 "
       "+step +proj=cart +ellps=WGS84 +inv"},
      {{kIntl, kUtm32},
       "+proj=pipeline +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-98 +z=-121 +step +proj=cart "
       "+ellps=WGS84 +inv +step +proj=utm +zone=32 +units=m +ellps=WGS84"},
      {{kUtm32, kWgs84}, "+proj=pipeline +step +proj=utm +zone=32 +units=m +ellps=WGS84 +inv"},
      // A towgs84 of seven zeros on another figure than WGS 84's says the datum's X, Y, Z are WGS 84's: the
      // change of figure goes through them, with no Helmert step.
      {{"+proj=longlat +ellps=intl +towgs84=0,0,0,0,0,0,0 +no_defs", kWgs84},
       "+proj=pipeline +step +proj=cart +ellps=intl +step +proj=cart +ellps=WGS84 +inv"},
      // On WGS 84's figure (GRS 1980's within a millimetre) it moves nothing.
      {{"+proj=longlat +ellps=GRS80 +towgs84=0,0,0 +no_defs", kWgs84}, "+proj=pipeline +step +proj=noop"},
      {{"+proj=longlat +a=6370997 +b=6370997 +pm=paris +no_defs", kWgs84},
       "+proj=pipeline +step +inv +proj=longlat +a=6370997 +b=6370997 +pm=paris"},
      {{"+proj=geocent +ellps=intl +towgs84=-87,-98,-121 +no_defs", "+proj=geocent +ellps=WGS84 +no_defs"},
       "+proj=pipeline +step +proj=helmert +x=-87 +y=-98 +z=-121"},
      {{kWgs84, "+proj=longlat +ellps=intl +towgs84=1,2,3,0,0,0,0 +no_defs"},
       "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=helmert +x=1 +y=2 +z=3 +rx=0 +ry=0 +rz=0 +s=0 "
       "+convention=position_vector +inv +step +proj=cart +ellps=intl +inv"},
  };
  for (const auto& [pair, expected] : cases) {
    auto op = crs_to_crs_pipeline(crs_of(pair.first), crs_of(pair.second));
    ASSERT_TRUE(op.ok()) << pair.first << " -> " << pair.second << ": " << op.error().fmt();
    EXPECT_EQ(op->text, expected) << pair.first << " -> " << pair.second;
  }
}

TEST(CrsToCrsPipeline, KindsWithoutGeodeticBaseFailWithKind19) {
  VerticalCrs v;
  v.name = "height";
  const Crs vertical(v);
  auto op = crs_to_crs_pipeline(vertical, crs_of(kWgs84));
  ASSERT_FALSE(op.ok());
  EXPECT_EQ(op.error().kind(), engine::OpErrorKind::Other);
  EXPECT_FALSE(crs_to_crs_pipeline(crs_of(kWgs84), vertical).ok());
}

TEST(CrsToCrsPipeline, TowgsShiftMovesPointsAsTheDatumsSay) {
  auto op = crs_to_crs_pipeline(crs_of(kIntl), crs_of(kWgs84));
  ASSERT_TRUE(op.ok());
  const double d = 0.017453292519943295;
  auto r = apply_forward(*op, {10 * d, 50 * d, 0, 0});
  ASSERT_TRUE(r.ok());
  // A -87/-98/-121 m shift moves a point in central Europe by well under a thousandth of a degree but
  // clearly more than nothing.
  EXPECT_GT(std::fabs(r->x / d - 10) + std::fabs(r->y / d - 50), 1e-4);
  EXPECT_LT(std::fabs(r->x / d - 10) + std::fabs(r->y / d - 50), 1e-2);
  auto back = apply_inverse(*op, *r);
  ASSERT_TRUE(back.ok());
  EXPECT_NEAR(back->x, 10 * d, 1e-12);
  EXPECT_NEAR(back->y, 50 * d, 1e-12);
}

TEST(InvertStepText, AddsOrRemovesOneInversion) {
  const std::pair<const char*, const char*> cases[] = {
      {"+proj=utm +zone=32", "+proj=utm +zone=32 +inv"},
      {"+proj=utm +inv  +zone=32", "+proj=utm +zone=32"},
      {"  +proj=utm +inverted +zone=32 ", "+proj=utm +zone=32"},
      {"+proj=pipeline +step +proj=noop", "+proj=pipeline +inv +step +proj=noop"},
      {"+proj=pipeline +inv +step +proj=noop", "+proj=pipeline +step +proj=noop"},
      {"+proj=pipeline", "+proj=pipeline +inv"},
      // A "+inv" inside a step of a pipeline is the step's own and stays.
      {"+proj=pipeline +step +inv +proj=cart", "+proj=pipeline +inv +step +inv +proj=cart"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(invert_step_text(in), out) << in;
  EXPECT_EQ(invert_step_text(invert_step_text("+proj=utm   +zone=32")), "+proj=utm +zone=32");
  EXPECT_EQ(invert_step_texts({"+proj=a", "+proj=b +inv"}), (std::vector<std::string>{"+proj=b", "+proj=a +inv"}));
}

// The factory's rewritings of a text run as the compiler runs the text itself: "+inverted" is an inversion
// to both, on a single step, in a pipeline's head and in its steps. UTM zone 32 at the README's point.
TEST(InvertStepText, RewritingsRunAsTheTextDoes) {
  const double d = 0.017453292519943295;
  const engine::Coord4 angles{11.5755 * d, 48.1374 * d, 0, 0};
  const engine::Coord4 grid{691603.0319913502, 5334780.03090276, 0, 0};
  auto expect_runs = [](const std::string& text, const engine::Coord4& from, const engine::Coord4& to) {
    engine::OpResult<engine::Pj> pj = engine::operation_from_proj_string(text);
    ASSERT_TRUE(pj.ok()) << text << ": " << pj.error().fmt();
    engine::OpResult<engine::Coord4> r = engine::apply_operation(*pj, engine::Direction::Forward, from);
    ASSERT_TRUE(r.ok()) << text;
    const double tolerance = std::fabs(to.x) > 1000 ? 1e-4 : 1e-11;
    EXPECT_NEAR(r->x, to.x, tolerance) << text;
    EXPECT_NEAR(r->y, to.y, tolerance) << text;
  };
  const std::string utm = "+proj=utm +zone=32 +ellps=WGS84";
  // Each runs the projection inverse: grid values to angles.
  for (const std::string& text :
       {utm + " +inverted", "+proj=pipeline +step " + utm + " +inverted", "+proj=pipeline +inverted +step " + utm}) {
    expect_runs(text, grid, angles);
    expect_runs(pipeline_around({}, text, {}), grid, angles);
    expect_runs(invert_step_text(text), angles, grid);
    expect_runs(pipeline_around({}, invert_step_text(text), {}), angles, grid);
  }
}

// A text's steps in the order they run, to be set one by one into a larger pipeline: an inverted pipeline
// runs its steps backwards, each inverted; a pipeline with options of its own beside its steps has none.
TEST(PipelineStepTexts, StepsInRunOrder) {
  using Steps = std::vector<std::string>;
  EXPECT_EQ(pipeline_step_texts("+proj=vgridshift +grids=g.gtx"), (Steps{"+proj=vgridshift +grids=g.gtx"}));
  EXPECT_EQ(pipeline_step_texts("+proj=pipeline +step +proj=a +step +inv +proj=b"),
            (Steps{"+proj=a", "+inv +proj=b"}));
  EXPECT_EQ(pipeline_step_texts("+proj=pipeline +inv +step +proj=a +step +proj=b +x=1"),
            (Steps{"+proj=b +x=1 +inv", "+proj=a +inv"}));
  EXPECT_EQ(pipeline_step_texts("+proj=pipeline +ellps=GRS80 +step +proj=a"), std::nullopt);
}

TEST(PipelineFromSteps, DropsEmptyTexts) {
  EXPECT_EQ(pipeline_from_steps({}), "+proj=pipeline +step +proj=noop");
  EXPECT_EQ(pipeline_from_steps({"", ""}), "+proj=pipeline +step +proj=noop");
  EXPECT_EQ(pipeline_from_steps({"", "+proj=a", "", "+proj=b"}), "+proj=pipeline +step +proj=a +step +proj=b");
}

TEST(StepText, HelmertNumbersAndKinds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Towgs84 t;
    bool inverse;
    const char* text;
  };
  const Case cases[] = {
      {Towgs84::three(-87, -98, -121), false, "+proj=helmert +x=-87 +y=-98 +z=-121"},
      {Towgs84::three(-87, -98, -121), true, "+proj=helmert +x=-87 +y=-98 +z=-121 +inv"},
      {Towgs84::three(0.1, 2.5e-5, -0.0), false, "+proj=helmert +x=0.1 +y=0.000025 +z=-0"},
      {Towgs84::seven(1, 2, 3, 0, 0, 0, 0), false,
       "+proj=helmert +x=1 +y=2 +z=3 +rx=0 +ry=0 +rz=0 +s=0 +convention=position_vector"},
      {Towgs84::three(1, 2, 3), false, "+proj=helmert +x=1 +y=2 +z=3"},
  };
  for (const Case& c : cases) EXPECT_EQ(helmert_step_text(c.t, c.inverse), c.text);
  Towgs84 with_nan = Towgs84::three(1, 2, 3);
  with_nan.ds = nan;
  EXPECT_EQ(helmert_step_text(with_nan, false),
            "+proj=helmert +x=1 +y=2 +z=3 +rx=0 +ry=0 +rz=0 +s=NaN +convention=position_vector");
  Towgs84 tiny = Towgs84::three(1e-7, 0, 0);
  EXPECT_EQ(helmert_step_text(tiny, false), "+proj=helmert +x=0.0000001 +y=0 +z=0");
}

TEST(StepText, HelmertRecordsAndPivots) {
  crs::DbHelmert r = testing::helmert_record("1", "n", 1, 2, 3);
  EXPECT_EQ(helmert_record_step_text(r, false), "+proj=helmert +x=1 +y=2 +z=3");
  r.has_rotation_or_scale = true;
  EXPECT_EQ(helmert_record_step_text(r, true),
            "+proj=helmert +x=1 +y=2 +z=3 +rx=0 +ry=0 +rz=0 +s=0 +convention=position_vector +inv");
  // The coordinate-frame full matrix runs as the exact position-vector rotation of the negated angles.
  crs::DbHelmert full = r;
  full.rx = 0.5;
  full.full_rotation_matrix = true;
  EXPECT_EQ(helmert_record_step_text(full, false),
            "+proj=helmert +x=1 +y=2 +z=3 +rx=-0.5 +ry=-0 +rz=-0 +s=0 +convention=coordinate_frame +exact");
  r.pivot = crs::HelmertPivot{10, 20, 30};
  r.rx = 0.5;
  EXPECT_EQ(helmert_record_step_text(r, true),
            "+proj=molobadekas +x=1 +y=2 +z=3 +rx=0.5 +ry=0 +rz=0 +s=0 +px=10 +py=20 +pz=30 "
            "+convention=position_vector +inv");
  crs::DbHelmert a = testing::helmert_record("a", "A", 1, 0, 0);
  crs::DbHelmert b = testing::helmert_record("b", "B", 2, 0, 0);
  EXPECT_EQ(helmert_chain_texts({{a, false}, {b, true}}),
            (std::vector<std::string>{"+proj=helmert +x=1 +y=0 +z=0", "+proj=helmert +x=2 +y=0 +z=0 +inv"}));
  EXPECT_EQ(helmert_chain_texts_reversed({{a, false}, {b, true}}),
            (std::vector<std::string>{"+proj=helmert +x=2 +y=0 +z=0", "+proj=helmert +x=1 +y=0 +z=0 +inv"}));
}

TEST(StepText, EllipsoidAndPrimeMeridianPieces) {
  GeodeticDatum d = crs_of("+proj=longlat +a=6370997 +b=6370997 +no_defs").as_geodetic()->datum;
  d.ellipsoid_keyword.reset();
  d.datum_keyword.reset();
  EXPECT_EQ(ellipsoid_step_text(d), "+a=6370997 +b=6370997");
  d.datum_keyword = "NAD27";
  EXPECT_EQ(ellipsoid_step_text(d), "+ellps=clrk66");
  d.datum_keyword.reset();
  d.prime_meridian = PrimeMeridian{"paris", 0.04079234433198};
  EXPECT_EQ(prime_meridian_step_text(d), "+pm=paris");
  d.prime_meridian.name = "Paris";  // not in the table (exact match): written in degrees
  EXPECT_EQ(prime_meridian_step_text(d).substr(0, 8), "+pm=2.33");
  d.prime_meridian = PrimeMeridian{"GREENWICH", 0.01};
  EXPECT_EQ(prime_meridian_step_text(d), "+pm=0.5729577951308232");
  d.prime_meridian = PrimeMeridian{"paris", 1e-16};
  EXPECT_EQ(prime_meridian_step_text(d), "");
  EXPECT_EQ(conversion_params_text({{"zone", "32"}, {"ellps", "GRS80"}, {"south", std::nullopt}, {"no_defs", {}}}),
            "+zone=32 +south");
  EXPECT_EQ(conversion_params_text({{"type", "crs"}}), "");
}

// A projected CRS's step, word by word: its projection, the entries that are the projection's own (not the
// CRS's other parts), the figure by keyword or by its numbers, the prime meridian only away from Greenwich.
TEST(StepText, ProjectedStepsWordByWord) {
  const std::pair<const char*, const char*> cases[] = {
      {"+proj=utm +zone=32 +ellps=GRS80 +units=m +no_defs", "+proj=utm +zone=32 +units=m +ellps=GRS80"},
      {"+proj=utm +zone=59 +south +datum=WGS84", "+proj=utm +zone=59 +south +ellps=WGS84"},
      {"+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=intl +no_defs",
       "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=intl"},
      {"+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +R=6371000",
       "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +a=6371000 +b=6371000"},
      {"+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign "
       "+pm=paris +units=m",
       "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +units=m "
       "+ellps=clrk80ign +pm=paris"},
  };
  for (const auto& [text, expected] : cases) {
    const Crs crs = crs_of(text);
    EXPECT_EQ(projected_forward_step_text(crs), expected) << text;
    EXPECT_EQ(projected_inverse_step_text(crs), std::string(expected) + " +inv") << text;
  }
  // A figure named by its datum alone, entries without values, entries of the CRS's other parts, a prime
  // meridian the engine does not know by its name (written in degrees) and the Pseudo-Mercator's sphere.
  Crs crs = crs_of("+proj=merc +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84");
  ProjectedCrs& p = std::get<ProjectedCrs>(crs.payload());
  p.base.datum.ellipsoid_keyword.reset();
  p.base.datum.datum_keyword = "NAD27";
  p.conversion.proj_params.push_back(ProjParam{"no_uoff", std::nullopt});
  p.conversion.proj_params.push_back(ProjParam{"over", ""});
  p.conversion.proj_params.push_back(ProjParam{"towgs84", "1,2,3"});
  p.conversion.proj_params.push_back(ProjParam{"type", "crs"});
  p.base.datum.prime_meridian = PrimeMeridian{"Somewhere", 0.5 * engine::kDegToRad};
  EXPECT_EQ(projected_forward_step_text(crs),
            "+proj=merc +lon_0=0 +x_0=0 +y_0=0 +no_uoff +over +ellps=clrk66 +pm=0.5");
  // A figure of its numbers alone.
  p.base.datum.datum_keyword.reset();
  p.base.datum.ellipsoid.rf = 293.465;
  EXPECT_EQ(projected_forward_step_text(crs),
            "+proj=merc +lon_0=0 +x_0=0 +y_0=0 +no_uoff +over +a=6378137 +rf=293.465 +pm=0.5");
  p.conversion.name = "Popular Visualisation Pseudo Mercator";
  p.conversion.proj_params.clear();
  p.base.datum.prime_meridian = PrimeMeridian::greenwich();
  EXPECT_EQ(projected_forward_step_text(crs), "+proj=webmerc +a=6378137 +rf=293.465");
  EXPECT_EQ(projected_forward_step_text(crs_of(kWgs84)), "");
}

// A CRS value that would add steps when copied into pipeline text is refused before anything is compiled.
TEST(InstantiateOperation, RefusesCrsTextsThatInjectSteps) {
  Crs utm = crs_of(kUtm32);
  auto& params = std::get<ProjectedCrs>(utm.payload()).conversion.proj_params;
  const std::vector<ProjParam> bad = {
      {"units", "m +step +proj=axisswap +order=2,1"},
      {"step", std::nullopt},
      {"x_0", "\"0 +step +proj=noop\""},
      {"a b", "1"},
  };
  for (const ProjParam& p : bad) {
    Crs c = utm;
    std::get<ProjectedCrs>(c.payload()).conversion.proj_params.push_back(p);
    auto op = crs_to_crs_pipeline(c, crs_of(kWgs84));
    ASSERT_FALSE(op.ok()) << p.key;
    EXPECT_EQ(op.error().kind(), engine::OpErrorKind::IllegalArgValue);
  }
  Crs geo = crs_of(kWgs84);
  std::get<0>(geo.payload()).datum.ellipsoid_keyword = "WGS84 +step +proj=noop";
  EXPECT_FALSE(crs_to_crs_pipeline(geo, crs_of(kIntl)).ok());
  EXPECT_FALSE(params.empty());
  EXPECT_TRUE(crs_to_crs_pipeline(utm, crs_of(kWgs84)).ok());
}

}  // namespace
}  // namespace meridra::crs

namespace meridra::crs {
namespace {

// Names that are never copied into the text may hold anything.
TEST(InstantiateOperation, AcceptsNamesThatStayOutOfTheText) {
  Crs geo = testing::crs_of("+proj=longlat +ellps=intl +pm=paris +no_defs");
  auto& datum = std::get<0>(geo.payload()).datum;
  datum.prime_meridian.name = "Paris (RGS) +step";
  datum.datum_keyword = "European Datum 1950";
  datum.name = "European Datum 1950 +step";
  auto op = crs_to_crs_pipeline(geo, testing::crs_of("+proj=longlat +ellps=WGS84 +no_defs"));
  ASSERT_TRUE(op.ok());
  EXPECT_EQ(op->text.find("RGS"), std::string::npos);
}

}  // namespace
}  // namespace meridra::crs
