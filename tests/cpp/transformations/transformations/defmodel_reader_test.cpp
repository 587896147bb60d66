/*
 * Feeds small JSON master files to the "defmodel" operation from memory and checks whether each
 * one is accepted or which error code it yields. A ModelDoc is turned into bytes, stored as m.json
 * in a FileMap beside two grids, and named by the parameter string; the registry then builds the
 * operation from that map, so nothing comes from disk. Two further tests call the date parser and
 * the time factor function directly, without a model. The last test changes the bytes of an
 * accepted document at random and also evaluates the models that still build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/contexts.hpp"
#include "engine/core/ellipsoid.hpp"
#include "compiler/tokenizer.hpp"
#include "model_files.hpp"
#include "transformations/registry.hpp"
#include "transformations/transformations/defmodel.hpp"
#include "transformations/transformations/defmodel_reader.hpp"

namespace meridra::transformations {
namespace {

using test::bbox;
using test::component;
using test::ModelDoc;

// These two names are the ones a component can use successfully here; a component naming another
// file tests the missing grid case. The GTX grid has 3 by 3 nodes, each holding 2.5.
engine::FileMap grid_files() {
  engine::FileMap files;
  files.add("enu.tif", test::enu_tiff());
  files.add("up.gtx", test::gtx_file(-1, -1, 1, 1, 3, 3, std::vector<float>(9, 2.5f)));
  return files;
}

// Gives -1 when the operation builds and the error code otherwise, so one integer column covers
// both outcomes. The map is made afresh on each call and the document is stored as m.json whatever
// params says. That is how a test can leave the model out, or name a file the map does not hold.
int build_kind(const ModelDoc& doc, std::string_view params = "+model=m.json") {
  engine::FileMap files = grid_files();
  files.add("m.json", doc.bytes());
  const engine::Ellipsoid ell = engine::Ellipsoid::named("GRS80").value();
  const engine::ParamList list = engine::tokenize_proj_string(params);
  auto r = transformation_by_name("defmodel", engine::TransformationContext{ell, list, files});
  return r.ok() ? -1 : r.error().code();
}

ModelDoc with_components(std::vector<std::string> comps) {
  ModelDoc d;
  d.components = std::move(comps);
  return d;
}

// The document with one member replaced and the given components.
ModelDoc with(std::string ModelDoc::*member, std::string value, std::vector<std::string> comps = {}) {
  ModelDoc d;
  // Since member is a pointer to a string field, one helper can replace the units, the crs, an
  // extent or the extra text, while the other fields keep their defaults. A refusal then points at
  // the replaced text or at the given components.
  d.*member = std::move(value);
  d.components = std::move(comps);
  return d;
}

// The end epoch goes into the JSON as raw text, without added quotes. The caller therefore chooses
// its type: 5 gives a number, and "soon" passed with its own quotes gives a string.
std::string exponential(const std::string& end_epoch) {
  return R"({"type": "exponential", "parameters": {"reference_epoch": "2000-01-01T00:00:00Z", "end_epoch": )" +
         end_epoch +
         R"(, "relaxation_constant": 1, "before_scale_factor": 0, "initial_scale_factor": 0, )"
         R"("final_scale_factor": 1}})";
}

// Here the quotes are added around the value, so it is JSON text in each case. The model list
// stays empty, which the reader accepts.
std::string piecewise(const std::string& before_first) {
  return R"({"type": "piecewise", "parameters": {"before_first": ")" + before_first +
         R"(", "after_last": "linear", "model": []}})";
}

TEST(DefmodelReader, ChecksKeysUnitsAndFiles) {
  const std::string degree = R"("horizontal_offset_unit": "degree", "horizontal_offset_method": "addition")";
  // Leaves out the vertical unit. A horizontal component still builds with it, while a vertical
  // one is refused.
  const std::string no_vertical = R"("horizontal_offset_unit": "metre", "horizontal_offset_method": "addition")";
  const std::string times = R"({"first": "2001-01-01T00:00:00Z", "last": "2000-01-01T00:00:00Z"})";
  // One day before 1582-01-01, the earliest date that the Dates test accepts, and otherwise well
  // formed.
  const std::string early = R"({"first": "1581-12-31T00:00:00Z", "last": "2000-01-01T00:00:00Z"})";
  const std::string three = R"({"type": "bbox", "parameters": {"bbox": [1, 2, 3]}})";
  // Holds four numbers, so that the type name is the only thing left to refuse.
  const std::string box = R"({"type": "box", "parameters": {"bbox": [1, 2, 3, 4]}})";
  const std::string geo = "geocentric_bilinear";
  const std::string k = test::constant();
  auto units = &ModelDoc::units;
  struct Case {
    const char* what;
    ModelDoc doc;
    int kind;
  };
  // Rows start from a document that builds and vary a detail. Code 3 stands for a fault in the
  // document's content and 5 for a grid that is absent or of no known kind. Accepted rows matter
  // as much: they pin what the reader ignores, such as a unit that is not text or the file name of
  // a "none" component. In the last row the extra text closes the document object early and opens
  // a second one.
  std::vector<Case> cases = {
      {"base", with_components({component("3d", "enu.tif"), component("vertical", "up.gtx")}), -1},
      {"no components", ModelDoc{}, -1},
      {"definition crs in other case",
       with(&ModelDoc::crs, R"("source_crs": "epsg:1", "target_crs": "x", "definition_crs": "EPSG:1")"), 3},
      {"no target crs", with(&ModelDoc::crs, R"("source_crs": "a", "definition_crs": "a")"), 3},
      {"unit foot", with(units, R"("horizontal_offset_unit": "foot")"), 3},
      {"vertical unit degree", with(units, R"("vertical_offset_unit": "degree")"), 3},
      {"method other", with(units, R"("horizontal_offset_method": "sum")"), 3},
      {"unit not text counts as absent", with(units, R"("horizontal_offset_unit": 5)"), -1},
      {"repeated key keeps its first value",
       with(units, R"("horizontal_offset_unit": "foot", "horizontal_offset_unit": "metre")"), 3},
      {"repeated key keeps its first value, valid",
       with(units, R"("horizontal_offset_unit": "metre", "horizontal_offset_unit": "foot")"), -1},
      {"degree without method", with(units, R"("horizontal_offset_unit": "degree")"), 3},
      {"degree with geocentric",
       with(units, R"("horizontal_offset_unit": "degree", "horizontal_offset_method": "geocentric")"), 3},
      {"degree with addition", with(units, degree), -1},
      {"degree with geocentric bilinear", with(units, degree, {component("horizontal", "enu.tif", k, geo)}), 3},
      {"vertical without vertical unit", with(units, no_vertical, {component("vertical", "up.gtx")}), 3},
      {"horizontal without vertical unit", with(units, no_vertical, {component("horizontal", "enu.tif")}), -1},
      {"horizontal without method",
       with(units, R"("horizontal_offset_unit": "metre")", {component("horizontal", "enu.tif")}), 3},
      {"none reads no file", with_components({component("none", "nowhere.tif")}), -1},
      {"3D in capitals", with_components({component("3D", "enu.tif")}), 3},
      {"interpolation other", with_components({component("3d", "enu.tif", k, "bicubic")}), 3},
      {"bbox of three", with(&ModelDoc::extent, three), 3},
      {"bbox type other", with(&ModelDoc::extent, box), 3},
      {"date before 1582", with(&ModelDoc::time_extent, early), 3},
      {"time extent reversed", with(&ModelDoc::time_extent, times), -1},
      {"unknown time function",
       with_components({component("3d", "enu.tif", R"({"type": "cubic", "parameters": {}})")}), 3},
      {"velocity without epoch",
       with_components({component("3d", "enu.tif", R"({"type": "velocity", "parameters": {}})")}), 3},
      {"piecewise empty", with_components({component("3d", "enu.tif", piecewise("zero"))}), -1},
      {"piecewise bad extrapolation", with_components({component("3d", "enu.tif", piecewise("none"))}), 3},
      {"exponential end epoch not text is unused", with_components({component("3d", "enu.tif", exponential("5"))}), -1},
      {"exponential bad end epoch", with_components({component("3d", "enu.tif", exponential("\"soon\""))}), 3},
      {"missing grid file", with_components({component("3d", "missing.tif")}), 5},
      {"grid of no known kind", with_components({component("3d", "m.json")}), 5},
      {"trailing text", with(&ModelDoc::extra, "} {"), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(build_kind(c.doc), c.kind) << c.what;
  // Without a model parameter the code is 2, which keeps a wrong parameter string apart from a
  // wrong document. A model name that is not in the map gives 5, the same code as a missing grid.
  EXPECT_EQ(build_kind(ModelDoc{}, ""), 2);
  EXPECT_EQ(build_kind(ModelDoc{}, "+model=other.json"), 5);

  // Bytes that are not UTF-8 are no master file (5); a byte-order mark is no JSON (3).
  test::Bytes with_bom = ModelDoc{}.bytes();
  with_bom.insert(with_bom.begin(), {0xEF, 0xBB, 0xBF});
  for (const auto& [bytes, kind] : {std::pair{test::Bytes{0xE9}, 5}, std::pair{with_bom, 3}}) {
    // The build is spelled out here because build_kind takes a ModelDoc, and these cases need
    // exact bytes.
    engine::FileMap files;
    files.add("m.json", bytes);
    const engine::Ellipsoid ell = engine::Ellipsoid::named("GRS80").value();
    const engine::ParamList list = engine::tokenize_proj_string("+model=m.json");
    auto r = transformation_by_name("defmodel", engine::TransformationContext{ell, list, files});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code(), kind);
  }
}

TEST(DefmodelReader, NestingLimitIs64) {
  auto nested = [](std::size_t n) {
    ModelDoc d;
    // The extra text sits inside the document object, so n brackets make n + 1 open levels. With n
    // = 63 that is 64, the last depth accepted; n = 64 makes 65 and is refused.
    d.extra = ", \"deep\": " + std::string(n, '[') + std::string(n, ']');
    return d;
  };
  EXPECT_EQ(build_kind(nested(63)), -1);  // with the document object: 64 open
  EXPECT_EQ(build_kind(nested(64)), 3);
  // Far past the limit, to show that depth is refused by counting. A parser that recursed this
  // deep could run out of stack.
  EXPECT_EQ(build_kind(nested(100000)), 3);
}

TEST(DefmodelReader, Dates) {
  struct Case {
    const char* text;
    std::optional<double> year;
  };
  // The fraction is the seconds elapsed since 1 January over the seconds in that very year:
  // 31536000 for 365 days, 31622400 for 366. For 2010-06-01 the months before it hold 31 + 28 + 31
  // + 30 + 31 = 151 days. A second of 60 is allowed, so 2000-12-31T23:59:60Z fills the whole leap
  // year and gives exactly 2001. The final Z may be absent but not doubled.
  const Case cases[] = {
      {"2010-06-01T00:00:00Z", 2010 + 151 * 86400.0 / 31536000},
      {"2000-01-02T00:00:00", 2000 + 86400.0 / 31622400},
      {"2000-02-29T00:00:00Z", 2000 + 59 * 86400.0 / 31622400},
      {"2000-12-31T23:59:60Z", 2000 + (365 * 86400.0 + 86399 + 1) / 31622400},
      {"+2001-01-01T00:00:00Z", 2001.0},
      {"2001-01-01-99T00:00:00:99Z", 2001.0},  // pieces after a third separator are not read
      {"1582-01-01T00:00:00Z", 1582.0},
      {"1900-03-01T12:00:00Z", 1900 + (59 * 86400.0 + 43200) / 31536000},  // 1900 is not leap
      {"2001-02-29T00:00:00Z", std::nullopt},
      {"1581-12-31T00:00:00Z", std::nullopt},
      {"2000-01-01T00:00:00.5Z", std::nullopt},
      {"2000-01-01", std::nullopt},
      {"2000-01T00:00:00Z", std::nullopt},
      {"2000-13-01T00:00:00Z", std::nullopt},
      {"2000-01-01T24:00:00Z", std::nullopt},
      {"2000-01-01T00:60:00Z", std::nullopt},
      {"2000-01-01T00:00:61Z", std::nullopt},
      {"2000-01-00T00:00:00Z", std::nullopt},
      {"2000-01--1T00:00:00Z", std::nullopt},
      {"2000-01-01T00:00:00ZZ", std::nullopt},
      {"99999999999999999999-01-01T00:00:00Z", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto d = parse_model_date(c.text);
    // Both sides must agree on whether there is a date before either optional is read.
    ASSERT_EQ(d.has_value(), c.year.has_value()) << c.text;
    if (d) {
      // Compares exactly, with no tolerance. The expected years are therefore written as the day
      // and second sums divided once, and a different order of rounding could fail here.
      EXPECT_EQ(*d, *c.year) << c.text;
    }
  }
}

TEST(DefmodelTime, Factors) {
  using namespace timefn;
  // Linear after the last node continues the last slope: 0.1 a year from 2000 to 2010 gives 1 + 10
  // * 0.1 = 2 at 2020.
  const Piecewise pw{PiecewiseExtrapolation::Zero, PiecewiseExtrapolation::Linear, {{2000, 0}, {2010, 1}}};
  const Piecewise pc{PiecewiseExtrapolation::Constant, PiecewiseExtrapolation::Constant, {{2000, 0}, {2010, 1}}};
  // The epoch 2000 appears twice, so a slope through the first two nodes would divide by zero;
  // before 2000 the first factor, 1, is held instead. At 2002 the later pair counts: 3 + (5 - 3) *
  // 2 / 4 = 4.
  const Piecewise steps{PiecewiseExtrapolation::Linear, PiecewiseExtrapolation::Zero,
                        {{2000, 1}, {2000, 3}, {2004, 5}}};
  // In order: reference epoch, end epoch, relaxation constant, then the factors before, at the
  // start and in the end. At 2004 the result is 1 + (3 - 1) * (1 - exp(-4 / 2)). Time stops at the
  // end epoch, so 2030 counts as 10 years and the exponent is -5.
  const Exponential ex{2000, 2010.0, 2, 0.25, 1, 3};
  // The same function without an end epoch: at 2030 all 30 years count and the exponent is -15.
  const Exponential open{2000, std::nullopt, 2, 0.25, 1, 3};
  struct Case {
    TimeFunction f;
    double t;
    double u;
  };
  // Each epoch itself belongs to the later side: Step is already 1 at 2005, and ReverseStep has
  // already gone from -1 to 0. A piecewise function without nodes gives 0.
  const std::vector<Case> cases = {
      {Constant{}, 1234, 1},
      {Velocity{2000}, 2000, 0},
      {Velocity{2000}, 2002.5, 2.5},
      {Step{2005}, 2004.9, 0},
      {Step{2005}, 2005, 1},
      {ReverseStep{2005}, 2004.9, -1},
      {ReverseStep{2005}, 2005, 0},
      {pw, 1999, 0},
      {pw, 2005, 0.5},
      {pw, 2020, 2},
      {pc, 1990, 0},
      {pc, 2030, 1},
      {steps, 1990, 1},   // e0 = e1: the first node's factor
      {steps, 2002, 4},   // the repeated epoch is passed over: between (2000, 3) and (2004, 5)
      {steps, 2005, 0},
      {Piecewise{}, 2000, 0},
      {ex, 1999, 0.25},
      {ex, 2000, 1},
      {ex, 2004, (1 - std::exp(-2.0)) * 2 + 1},
      {ex, 2030, (1 - std::exp(-5.0)) * 2 + 1},  // held at the end epoch
      {open, 2030, (1 - std::exp(-15.0)) * 2 + 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_DOUBLE_EQ(time_factor(cases[i].f, cases[i].t), cases[i].u) << i;
  }
}

// Random mutations of a valid master file: each build fails with kind 3 or 5, or gives a model that answers.
TEST(DefmodelReader, SurvivesMutatedMasterFiles) {
  ModelDoc doc = with_components({component("3d", "enu.tif"), component("vertical", "up.gtx",
                                                                          piecewise("linear"))});
  const test::Bytes base = doc.bytes();
  // Characters with a meaning in JSON, numbers and dates. Drawing from them keeps many mutants
  // close to valid, so that they get past the first syntax check.
  const std::string alphabet = "[]{},:\"0123456789-.eETZ \\u";
  const engine::Ellipsoid ell = engine::Ellipsoid::named("GRS80").value();
  const engine::ParamList list = engine::tokenize_proj_string("+model=m.json");
  // The fixed seed makes each run try the same mutants, so a failure can be repeated. The standard
  // fixes the output of mt19937, and plain remainders avoid the distributions, whose results
  // differ between libraries.
  std::mt19937 rng(7);
  int built = 0;
  for (int round = 0; round < 3000; ++round) {
    test::Bytes b = base;
    const int edits = 1 + static_cast<int>(rng() % 3);
    // An earlier edit may have emptied the bytes, and the remainder by a size of zero below would
    // be undefined.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const std::size_t pos = rng() % b.size();
      // The edits are a character from the alphabet, an arbitrary byte, one byte removed, or
      // everything from pos on cut off.
      switch (rng() % 4) {
        case 0: b[pos] = static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()]); break;
        case 1: b[pos] = static_cast<std::uint8_t>(rng()); break;
        case 2: b.erase(b.begin() + static_cast<std::ptrdiff_t>(pos)); break;
        default: b.resize(pos);
      }
    }
    engine::FileMap files = grid_files();
    files.add("m.json", b);
    auto r = transformation_by_name("defmodel", engine::TransformationContext{ell, list, files});
    if (!r.ok()) {
      const int kind = r.error().code();
      EXPECT_TRUE(kind == 3 || kind == 5) << kind;
      continue;
    }
    // For a mutant that builds, both directions are run and their results dropped. An error is as
    // good as a point here; what counts is that the calls return.
    ++built;
    (void)r->operation->fwd4d({0.001, 0.001, 0, 2000});
    (void)r->operation->inv4d({0.001, 0.001, 0, 2000});
  }
  // Without this the test would also pass if no mutant ever built and the evaluation were never
  // reached.
  EXPECT_GT(built, 0);
}

}  // namespace
}  // namespace meridra::transformations
