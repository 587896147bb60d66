/*
 * Pins the wording and the numbers of OpError. Texts from fmt() are compared with whole literal
 * strings, so a change of a single character fails here, and code() is held to the number of the
 * kind. Errors come straight from a kind, from named factories and from failed results, and the
 * tests share no state.
 */
#include "engine/core/op_error.hpp"

#include <gtest/gtest.h>

namespace meridra::engine {
namespace {

TEST(OpError, FixedTextsAndMessageKinds) {
  EXPECT_EQ(OpError(OpErrorKind::InvalidOp).fmt(), "invalid PROJ string syntax or operation");
  EXPECT_EQ(OpError(OpErrorKind::GridAtNodata).fmt(),
            "point to transform falls in a grid cell that evaluates to nodata");
  EXPECT_EQ(OpError(OpErrorKind::NetworkError).fmt(), "failure when accessing a network resource");
  EXPECT_EQ(OpError::out_of_bounds("x=5").fmt(), "Coordinate out of bounds: x=5");
  // An empty detail still leaves the prefix with its trailing space.
  EXPECT_EQ(OpError::projection_failed("").fmt(), "Projection failed: ");
  // The third argument stays out of the text: fmt() ends at "bad".
  EXPECT_EQ(OpError(OpErrorKind::InvalidCrs, "bad", std::string("hidden")).fmt(), "Invalid CRS definition: bad");
  EXPECT_EQ(OpError(OpErrorKind::NoInverseOp).code(), 21);
}

// The error halves of results that constructors and readers return.
TEST(OpError, ErrorHalvesOfResults) {
  // What illegal_value() returns converts to a failed OpResult; the int payload plays no part.
  OpResult<int> illegal = illegal_value();
  ASSERT_FALSE(illegal.ok());
  EXPECT_EQ(illegal.error().code(), 3);
  EXPECT_EQ(illegal.error().fmt(), "one of the operation parameters has an illegal value");
  OpResult<int> missing = op_error(OpErrorKind::MissingParam);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), OpError(OpErrorKind::MissingParam));
}

}  // namespace
}  // namespace meridra::engine

namespace meridra::engine {
namespace {

TEST(OpError, EveryKindHasItsText) {
  // The position in this table is the number of the kind, so a kind inserted midway shifts the
  // texts after it. Entries 15 to 17 end in a colon and a space because without a message the
  // prefix stands alone.
  const char* texts[23] = {
      "invalid PROJ string syntax or operation",
      "invalid PROJ string syntax",
      "missing required operation parameter",
      "one of the operation parameters has an illegal value",
      "mutually exclusive arguments",
      "file not found or with invalid content",
      "value does not correspond to an ellipsoid",
      "generic error of coordinate transformation",
      "invalid coordinate",
      "coordinate outside projection domain",
      "no operation found matching criteria",
      "point to transform falls outside grid or subgrid",
      "point to transform falls in a grid cell that evaluates to nodata",
      "iterative algorithm did not converge",
      "missing required time coordinate",
      "Invalid CRS definition: ",
      "Coordinate out of bounds: ",
      "Projection failed: ",
      "operation not supported",
      "other error",
      "error caused by incorrect use of PROJ API",
      "no inverse operation",
      "failure when accessing a network resource",
  };
  for (int k = 0; k < 23; ++k) {
    EXPECT_EQ(OpError(static_cast<OpErrorKind>(k)).fmt(), texts[k]) << k;
    EXPECT_EQ(OpError(static_cast<OpErrorKind>(k)).code(), k);
  }
}

TEST(OpError, AMessageFollowsThePrefixOfThreeKindsAndReplacesTheTextOfTheOthers) {
  EXPECT_EQ(OpError::invalid_crs("no datum").fmt(), "Invalid CRS definition: no datum");
  EXPECT_EQ(OpError::projection_failed("x").fmt(), "Projection failed: x");
  EXPECT_EQ(OpError(OpErrorKind::FileNotFoundOrInvalid, "EPSG:0 is not in the EPSG dataset").fmt(),
            "EPSG:0 is not in the EPSG dataset");
  // An empty message counts as none for a kind without prefix, so the fixed text comes back.
  EXPECT_EQ(OpError(OpErrorKind::Other, "").fmt(), "other error");
  EXPECT_EQ(OpError(OpErrorKind::Other, "the method M is not supported").kind(), OpErrorKind::Other);
}

}  // namespace
}  // namespace meridra::engine
