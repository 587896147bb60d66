// The set-up a PROJ string's read made of its projection answers for the check of a usable CRS only where
// compiling the projection's step sets the same projection up. Over every projection keyword, with the
// parameters each reads or ignores, frame keys, flags, sphere choices, prime meridians, axis orders and
// figures, a CRS is accepted or refused, with the same message, as the full check (which compiles the
// step's text) accepts or refuses it; and wherever the reader's set-up stands in, the full check accepts.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../projection_keywords.hpp"
#include "compiler/tokenizer.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/factory/usable_crs.hpp"
#include "set_up_against_full_check.hpp"
#include "crs/proj_string_reader.hpp"

namespace meridra::crs {
namespace {

using testing::compare_with_full_check;
using testing::SetUpTally;

TEST(UsableCrsSetUp, EveryProjectionAnswersAsTheFullCheck) {
  const std::vector<std::string> extras = {
      "", "+lat_0=30", "+lon_0=10", "+k=0.9993", "+k_0=0.5 +k=2", "+x_0=1000 +y_0=-2000", "+lat_1=20",
      "+lat_ts=33", "+lonc=12", "+alpha=35", "+gamma=10", "+h=3000000", "+h_0=500", "+azi=20", "+lon_1=-5",
      "+zone=32", "+zone=61", "+south", "+czech", "+no_rot", "+no_off", "+approx", "+over", "+lon_wrap=180",
      "+z_0=5", "+geoc", "+wktext", "+foo=bar", "+LAT_0=4", "+lat_0=90", "+lat_0=-90 +lat_ts=-70",
      "+lat_0=52d09'22.178\"N", "+R_A", "+R_lat_a=45", "+R_V +R_A", "+units=us-ft", "+to_meter=0.3048",
      "+vunits=ft", "+axis=enu", "+axis=wsu", "+axis=neu", "+axis=xyu", "+pm=ferro", "+pm=paris", "+pm=2.5",
      "+pm=0.00001", "+towgs84=1,2,3", "+nadgrids=@null", "+inv", "+lat_1=20 +lat_2=-20", "+lat_1=90 +lat_2=90",
      "+h=-1", "+k=0", "+k=-1", "+n=0", "+lat_ts=90"};
  const std::vector<std::string> figures = {"+ellps=GRS80", "+datum=WGS84", "+ellps=bessel", "+R=6371000",
                                            "+a=6378137 +rf=298.257223563", "+ellps=GRS80 +rf=300"};
  SetUpTally tally;
  std::istringstream words(testing::kProjectionKeywords);
  for (std::string keyword; words >> keyword;) {
    const auto need = testing::projection_needs().find(keyword);
    const std::string base = "+proj=" + keyword + " " + (need != testing::projection_needs().end() ? need->second : "");
    for (const std::string& extra : extras) {
      for (const std::string& figure : figures) compare_with_full_check(base + " " + extra + " " + figure, tally);
    }
  }
  // Both paths, and refusals, are swept widely.
  EXPECT_GT(tally.answered, 20000);
  EXPECT_GT(tally.compiled, 20000);
  EXPECT_GT(tally.refused, 1000);
}

// Where the reader's set-up stands in and where the step is compiled: the texts the set-up answers for,
// and each part of a CRS that the compiler reads apart from the projection, or in another form.
TEST(UsableCrsSetUp, StandsInOnlyForTheSameProjection) {
  struct Case {
    const char* text;
    bool stands;
  };
  const Case cases[] = {
      {"+proj=krovak +lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813972222222 +k=0.9999 +x_0=0 +y_0=0 "
       "+ellps=bessel +units=m +no_defs",
       true},
      {"+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy", true},
      {"+proj=utm +zone=32 +datum=WGS84", true},
      {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69", true},
      {"+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80", true},
      {"+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +k=1 +datum=WGS84 +units=m +no_defs", true},
      // Entries the projection ignores are left out of the CRS, and the rest is the same set-up.
      {"+proj=tmerc +lonc=115 +wktext +lat_0=5 +ellps=GRS80", true},
      {"+proj=utm +zone=18 +lon_0=-75 +k=2 +ellps=GRS80", true},
      {"+proj=merc +lat_0=30 +R_A +ellps=GRS80", true},
      {"+proj=krovak +pm=ferro +ellps=bessel", true},
      // An axis order wraps the projection in an axis swap; a meridian in degrees is a text to read; a
      // figure of numbers is written as numbers; a seconds mark is dropped from the value kept.
      {"+proj=tmerc +axis=wsu +ellps=GRS80", false},
      {"+proj=tmerc +pm=2.5 +ellps=GRS80", false},
      {"+proj=tmerc +a=6378137 +rf=298.257223563", false},
      {"+proj=tmerc +R=6371000", false},
      {"+proj=tmerc +lat_0=52d09'22.178\"N +ellps=GRS80", false},
  };
  for (const Case& c : cases) {
    engine::OpResult<CrsAsRead> read = read_proj_string(c.text);
    ASSERT_TRUE(read.ok()) << c.text;
    EXPECT_EQ(read->projection.has_value() && set_up_answers_check(read->crs, *read->projection), c.stands) << c.text;
    EXPECT_TRUE(check_usable_crs(read->crs).ok()) << c.text;
  }
}

// The check compares the CRS as it is with what was set up: a CRS changed after its read is compiled.
TEST(UsableCrsSetUp, AChangedCrsIsCompiled) {
  const std::string text = "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996 +x_0=400000 +ellps=airy +foo=1";
  engine::OpResult<CrsAsRead> read = read_proj_string(text);
  ASSERT_TRUE(read.ok() && read->projection.has_value());
  ASSERT_TRUE(set_up_answers_check(read->crs, *read->projection));
  const auto changed = [&](auto change) {
    CrsAsRead copy = *read;
    ProjectedCrs projected = *copy.crs.as_projected();
    change(projected);
    return set_up_answers_check(Crs(std::move(projected)), *copy.projection);
  };
  const auto param = [](ProjectedCrs& p, const char* key) -> ProjParam& {
    for (ProjParam& e : p.conversion.proj_params) {
      if (e.key == key) return e;
    }
    throw std::logic_error(key);
  };
  EXPECT_TRUE(changed([](ProjectedCrs&) {}));
  EXPECT_FALSE(changed([&](ProjectedCrs& p) { param(p, "k").value = "0.5"; }));
  EXPECT_FALSE(changed([](ProjectedCrs& p) { p.conversion.method = "etmerc"; }));
  EXPECT_FALSE(changed([](ProjectedCrs& p) { p.base.datum.ellipsoid_keyword = "GRS80"; }));
  EXPECT_FALSE(changed([](ProjectedCrs& p) { p.base.datum.ellipsoid_keyword.reset(); }));
  // An entry the projection reads left out, or one added, is another set-up; "+foo" it never read.
  const auto drop = [](const char* key) {
    return [key](ProjectedCrs& p) { std::erase_if(p.conversion.proj_params, [&](auto& e) { return e.key == key; }); };
  };
  const auto add = [](const char* key, std::optional<std::string> value) {
    return [=](ProjectedCrs& p) { p.conversion.proj_params.push_back({key, value}); };
  };
  EXPECT_FALSE(changed(drop("lat_0")));
  EXPECT_FALSE(changed(add("lat_ts", "10")));
  EXPECT_FALSE(changed(add("inv", std::nullopt)));
  EXPECT_FALSE(changed(add("axis", "wsu")));
  EXPECT_FALSE(changed(add("foo", "2")));
  EXPECT_TRUE(changed(add("foo", "1")));
  // A meridian by a name the engine knows is read as that name; one in degrees is a text of its own.
  EXPECT_TRUE(changed([](ProjectedCrs& p) { p.base.datum.prime_meridian = PrimeMeridian{"paris", 0.04079234433}; }));
  EXPECT_FALSE(changed([](ProjectedCrs& p) { p.base.datum.prime_meridian = PrimeMeridian{"Somewhere", 0.04}; }));
}

// A step is within a conversion's where the conversion's step is the step with at most whole keys left
// out, none of them "proj" or a key the set-up depends on, and nothing else changed.
TEST(UsableCrsSetUp, AStepIsWithinWhereOnlyWholeUnreadKeysAreLeftOut) {
  struct Case {
    const char* kept;  // the conversion's entries after its keyword
    const char* step;
    bool within;
  };
  const std::vector<std::string> depends_on = {"lat_0", "k"};
  const Case cases[] = {
      {"+lat_0=1 +k=2", "+proj=tmerc +lat_0=1 +k=2", true},
      {"+lat_0=1 +k=2", "+proj=tmerc +foo=3 +lat_0=1 +bar +k=2 +baz=4", true},
      {"+k=2", "+proj=tmerc +lat_0=1 +k=2", false},
      {"+lat_0=1", "+proj=tmerc +lat_0=1 +k=2", false},
      {"+lat_0=1 +k=2 +x=5", "+proj=tmerc +lat_0=1 +k=2", false},
      {"+k=2 +lat_0=1", "+proj=tmerc +lat_0=1 +k=2", false},
      {"+lat_0=1 +k=3", "+proj=tmerc +lat_0=1 +k=2", false},
      {"+lat_0=1 +k", "+proj=tmerc +lat_0=1 +k=2", false},
      {"+lat_0=1", "+proj=tmerc +proj=tmerc +lat_0=1", false},
      // A key left out with one of its entries and kept with another.
      {"+foo=2", "+proj=tmerc +foo=1 +foo=2", false},
      {"+foo=1", "+proj=tmerc +foo=1 +foo=2", false},
      {"", "+proj=tmerc +foo=1 +foo=2", true},
  };
  for (const Case& c : cases) {
    Conversion conversion;
    conversion.method = "tmerc";
    const engine::ParamList kept = engine::tokenize_proj_string(c.kept);
    for (const engine::ParamEntry& e : kept.entries()) {
      conversion.proj_params.push_back(ProjParam{e.key, e.value});
    }
    EXPECT_EQ(is_conversion_step_within(conversion, engine::tokenize_proj_string(c.step), depends_on), c.within)
        << c.kept << " within " << c.step;
  }
  // Steps of more entries than a word has bits: "+p70" left out far down, alone, with another entry of
  // its key left out too, or with one kept after it or before it.
  std::string tail;
  std::vector<ProjParam> all_but_p70;
  for (int i = 0; i < 80; ++i) {
    tail += " +p" + std::to_string(i) + "=" + std::to_string(i);
    if (i != 70) all_but_p70.push_back(ProjParam{"p" + std::to_string(i), std::to_string(i)});
  }
  const auto within = [&](std::vector<ProjParam> kept, const std::string& step) {
    Conversion conversion;
    conversion.method = "tmerc";
    conversion.proj_params = std::move(kept);
    return is_conversion_step_within(conversion, engine::tokenize_proj_string("+proj=tmerc" + step), depends_on);
  };
  std::vector<ProjParam> p70_last = all_but_p70;
  p70_last.push_back(ProjParam{"p70", "1"});
  std::vector<ProjParam> p70_first = all_but_p70;
  p70_first.insert(p70_first.begin(), ProjParam{"p70", "0"});
  EXPECT_TRUE(within(all_but_p70, tail));
  EXPECT_TRUE(within(all_but_p70, tail + " +p70=1"));
  EXPECT_FALSE(within(all_but_p70, tail + " +lat_0=1"));
  EXPECT_FALSE(within(p70_last, tail + " +p70=1"));
  EXPECT_FALSE(within(p70_first, " +p70=0" + tail));
  EXPECT_FALSE(within(all_but_p70, " +p70=0" + tail + " +p0=1"));
}

}  // namespace
}  // namespace meridra::crs
