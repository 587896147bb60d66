// A projection without an inverse still gives a usable one-way transformer to its CRS.
#include <gtest/gtest.h>

#include "../crs/factory/factory_test_support.hpp"
#include "transformer/facade.hpp"

namespace meridra::transformer {
namespace {

using crs::testing::crs_of;

TEST(OneWay, RectangularPolyconicForwardOnly) {
  auto f = build_facade(crs_of("+proj=longlat +ellps=WGS84 +no_defs"),
                        crs_of("+proj=rpoly +lat_ts=30 +ellps=WGS84 +no_defs"), nullptr,
                        crs::OperationOptions{}, nullptr);
  ASSERT_TRUE(f.ok()) << f.error().fmt();
  auto fwd = f->transform_2d(10, 45);
  ASSERT_TRUE(fwd.ok()) << fwd.error().text();
  EXPECT_GT(fwd->x, 0);
  EXPECT_GT(fwd->y, 0);
  // Back from the projected side has no operation to run.
  auto back = f->transform_2d(fwd->x, fwd->y, PointCall{.inverse = true});
  ASSERT_FALSE(back.ok());
  ASSERT_TRUE(back.error().op_error().has_value());
  EXPECT_EQ(back.error().op_error()->kind(), engine::OpErrorKind::NoInverseOp);
}

}  // namespace
}  // namespace meridra::transformer
