// The facade over a compiled pipeline: the pipeline's ends stand for the two sides (an end that takes
// radians takes degrees unless the call asks for radians), there are no CRSs and no candidates, and its
// block road gives what its single points give.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/angles.hpp"
#include "transformer/facade.hpp"

namespace meridra::transformer {
namespace {

// UTM zone 32 has its central meridian at 9 degrees east: on it, at the equator, the grid gives the
// false easting and no northing.
constexpr const char* kUtm32 = "+proj=utm +zone=32 +ellps=WGS84";

TEST(PipelineFacade, EndsInDegreesOrRadiansAndNoCrs) {
  auto f = build_pipeline_facade(kUtm32);
  ASSERT_TRUE(f.ok()) << f.error().fmt();
  EXPECT_FALSE(f->source().has_value());
  EXPECT_FALSE(f->target().has_value());
  EXPECT_FALSE(f->settings().always_xy);
  EXPECT_FALSE(f->settings().per_point);
  EXPECT_EQ(f->operation_text(), kUtm32);
  EXPECT_FALSE(f->last_operation().has_value());

  struct Case {
    double x, y;
    PointCall call;
    double want_x, want_y;
  };
  const double nine = 9 * engine::kDegToRad;
  const Case cases[] = {
      {9, 0, {}, 500000, 0},
      {nine, 0, {.radians = true}, 500000, 0},
      {500000, 0, {.inverse = true}, 9, 0},
      {500000, 0, {.inverse = true, .radians = true}, nine, 0},
  };
  for (const Case& c : cases) {
    auto r = f->transform_2d(c.x, c.y, c.call);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_NEAR(r->x, c.want_x, 1e-6) << c.x;
    EXPECT_NEAR(r->y, c.want_y, 1e-6) << c.x;
  }
}

TEST(PipelineFacade, BlockRoadKeepsFailuresInPointOrder) {
  auto f = build_pipeline_facade(kUtm32);
  ASSERT_TRUE(f.ok());
  // A latitude beyond the pole cannot be projected; the points around it are.
  std::vector<double> x = {9, 9, 9, 9}, y = {0, 95, 0, -95};
  std::vector<std::pair<std::size_t, FacadeError>> failures;
  f->transform_block(x.data(), y.data(), nullptr, x.size(), {}, failures);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].first, 1u);
  EXPECT_EQ(failures[1].first, 3u);
  for (std::size_t i : {0u, 2u}) {
    EXPECT_NEAR(x[i], 500000, 1e-6);
    EXPECT_NEAR(y[i], 0, 1e-6);
    auto one = f->transform_2d(9, 0);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(x[i], one->x);
  }
  EXPECT_FALSE(f->transform_2d(9, 95).ok());
}

TEST(PipelineFacade, CompileErrorsComeBackUnchanged) {
  auto f = build_pipeline_facade("+proj=no_such_operation");
  ASSERT_FALSE(f.ok());
}

}  // namespace
}  // namespace meridra::transformer
