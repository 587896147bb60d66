/*
 * Checks the axis swap operation, which reorders coordinate components and flips their signs as
 * told by axis letters or by a numbered order. Valid parameters are run forward and back on one
 * point; invalid ones are matched to the error kind from the build.
 */
#include <gtest/gtest.h>

#include "../build_op.hpp"
#include "transformations/conversions/axis_swap.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using testing::error_kind;
using testing::op;

TEST(AxisSwap, SignedPermutations) {
  struct Case {
    const char* params;
    Coord4 forward;  // image of (10, 20, 30, 40)
  };
  // Entry i names the source of output i, and a minus negates it: "-2,1" gives (-20, 10), while
  // unlisted components stay in place. For letters, w, s and d are the negated e, n and u.
  const Case cases[] = {
      {"+axis=neu", {20, 10, 30, 40}},     {"+order=2,1", {20, 10, 30, 40}},
      {"+axis=wsu", {-10, -20, 30, 40}},   {"+order=-2,1", {-20, 10, 30, 40}},
      {"+axis=end", {10, 20, -30, 40}},    {"+order=1,2,-3", {10, 20, -30, 40}},
      {"+order=4,3,2,1", {40, 30, 20, 10}}, {"+order= 2 , 1 ", {20, 10, 30, 40}},
      {"+order=+2,+1", {20, 10, 30, 40}},  {"+axis=une", {30, 20, 10, 40}},
  };
  const Coord4 in{10, 20, 30, 40};
  for (const Case& c : cases) {
    auto a = op("axisswap", c.params);
    const Coord4 out = a->fwd4d(in).value();
    // Exact comparison works because moving and negating values never rounds.
    EXPECT_EQ(out, c.forward) << c.params;
    EXPECT_EQ(a->inv4d(out).value(), in) << c.params;
  }
}

TEST(AxisSwap, ProbeRevealsTheOrder) {
  // The step builder reads the axis order from the image of (1, 2, 4, 8).
  EXPECT_EQ(op("axisswap", "+axis=neu")->fwd4d({1, 2, 4, 8}).value(), (Coord4{2, 1, 4, 8}));
}

TEST(AxisSwap, BadParameters) {
  struct Case {
    const char* params;
    int kind;
  };
  // Kind 2 means neither or both of the parameters were given; kind 3 means one was given with an
  // unusable value.
  const Case cases[] = {
      {"", 2},
      {"+order=2,1 +axis=neu", 2},
      {"+order=3,1", 3},  // the third entry defaults to 3 and collides
      {"+order=1,2,3,4,1", 3},
      {"+order=0,1", 3},
      {"+order=5,1", 3},
      {"+order=1", 3},
      {"+order=1,,2", 3},
      {"+order=1,2x", 3},
      {"+order=-,1", 3},
      {"+order=1,1", 3},
      {"+order=99999999999,1", 3},
      {"+order", 3},
      {"+axis=neud", 3},
      {"+axis=NEU", 3},
      {"+axis=nen", 3},
      {"+axis=ns", 3},
      {"+axis", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(error_kind("axisswap", c.params), c.kind) << c.params;
}

}  // namespace
}  // namespace meridra::transformations
