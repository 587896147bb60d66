/*
 * Pins the exact texts OpError gives for kinds with a fixed message and for kinds that put a
 * prefix before the caller's detail, plus one numeric code.
 */
#include "engine/op_error.hpp"

#include <gtest/gtest.h>

namespace meridra::engine {
namespace {

TEST(OpError, FixedTextsAndMessageKinds) {
  EXPECT_EQ(OpError(OpErrorKind::InvalidOp).fmt(), "invalid PROJ string syntax or operation");
  EXPECT_EQ(OpError(OpErrorKind::GridAtNodata).fmt(), "point to transform falls in a grid cell that evaluates to nodata");
  EXPECT_EQ(OpError(OpErrorKind::NetworkError).fmt(), "failure when accessing a network resource");
  EXPECT_EQ(OpError::out_of_bounds("x=5").fmt(), "Coordinate out of bounds: x=5");
  EXPECT_EQ(OpError::projection_failed("").fmt(), "Projection failed: ");
  // The third argument stays out of the text.
  EXPECT_EQ(OpError(OpErrorKind::InvalidCrs, "bad", std::string("hidden")).fmt(), "Invalid CRS definition: bad");
  EXPECT_EQ(OpError(OpErrorKind::NoInverseOp).code(), 21);
}

}  // namespace
}  // namespace meridra::engine
