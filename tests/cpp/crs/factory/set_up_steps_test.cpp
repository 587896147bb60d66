#include "crs/factory/set_up_steps.hpp"

#include <gtest/gtest.h>

#include <string>

#include "compiler/compile.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/factory/usable_crs.hpp"
#include "factory_test_support.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;

// The check's answer as a text: empty when the CRS is usable, else the refusal.
std::string answer(const engine::OpStatus& status) { return status.ok() ? "" : status.error().fmt(); }

// The check with the kept steps against the plain one (the step compiled, nothing kept looked at), for
// projections that set up and projections that do not: the same answer the first time and every time
// after, and a step kept exactly when it compiled.
TEST(SetUpSteps, TheCheckAnswersAsThePlainCompilation) {
  const char* cases[] = {
      "+proj=utm +zone=31 +ellps=intl",
      "+proj=tmerc +lat_0=0 +lon_0=27 +k=0.9996 +x_0=3500000 +ellps=GRS80",
      "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80",
      "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80",
      "+proj=utm +zone=99 +ellps=GRS80",
      "+proj=lcc +lat_1=10 +lat_2=-10 +ellps=GRS80",
      "+proj=utm +zone=33 +a=6371000 +b=6371000",
  };
  for (const char* text : cases) {
    const Crs crs = crs_of(text);
    const std::string step = projected_forward_step_text(crs);
    const engine::OpStatus plain = check_operation_text(crs, step);
    const std::string first = answer(check_usable_crs(crs));
    EXPECT_EQ(first.empty(), plain.ok()) << text << ": " << first;
    EXPECT_EQ(step_set_up_before(step), plain.ok()) << text;
    for (int again = 0; again < 2; ++again) EXPECT_EQ(answer(check_usable_crs(crs)), first) << text;
  }
}

// A step that names a file compiles or not by what is on disk when it is compiled: it is never kept.
TEST(SetUpSteps, StepsNamingFilesAreNotKept) {
  struct Case {
    const char* step;
    bool names_file;
  };
  const Case cases[] = {
      {"+proj=hgridshift +grids=some_kept_test_grid.gsb", true},
      {"+proj=utm +zone=32 +ellps=GRS80 +geoidgrids=some_kept_test_geoid.gtx", true},
      {"+proj=tinshift +file=some_kept_test_tin.json", true},
      {"+init=some_kept_test_file:1", true},
      {"+proj=utm +zone=17 +ellps=clrk66", false},
      {"+proj=pipeline +step +proj=utm +zone=3 +step +proj=vgridshift +nadgrids=@some_kept_test.tif", true},
      {"init=", true},
      {"+proj=utm +zone=19 +ellps=GRS80 +grids +file +init", false},
      {"+proj=utm +zone=21 +ellps=GRS80 +gridsize=2 +initial=1", false},
      {"=", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(step_names_file(c.step), c.names_file) << c.step;
    keep_set_up_step(c.step);
    EXPECT_EQ(step_set_up_before(c.step), !c.names_file) << c.step;
  }
}

// The oldest kept step is given up for the newest once the kept ones are full; checked again, it answers
// as before (it is compiled again, and kept again).
TEST(SetUpSteps, TheOldestStepIsGivenUpFirst) {
  const auto step = [](std::size_t i) {
    return "+proj=tmerc +lon_0=" + std::to_string(i) + " +k=0.99 +ellps=bessel";
  };
  for (std::size_t i = 0; i <= kSetUpStepsCapacity; ++i) {
    ASSERT_TRUE(engine::operation_from_proj_string(step(i)).ok()) << step(i);
    keep_set_up_step(step(i));
  }
  EXPECT_FALSE(step_set_up_before(step(0)));
  for (std::size_t i = 1; i <= kSetUpStepsCapacity; ++i) EXPECT_TRUE(step_set_up_before(step(i))) << step(i);
  const Crs first = crs_of(step(0));
  EXPECT_TRUE(check_usable_crs(first).ok());
}

}  // namespace
}  // namespace meridra::crs
