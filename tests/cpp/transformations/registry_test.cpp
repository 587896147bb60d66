/*
 * Checks how a keyword and its parameters lead to an operation or to an error. The tables pair
 * keywords with the state type and unit kinds they should build, or with the error kind expected
 * when a keyword is unknown, a parameter is missing or bad, or a grid file cannot be used. The
 * lookup for conversions is also tested on its own, since it must tell a foreign keyword from a
 * failure of its own.
 */
#include <gtest/gtest.h>

#include "build_op.hpp"

namespace meridra::transformations {
namespace {

using engine::IoUnits;
using testing::build;
using testing::error_kind;

TEST(Registry, EveryKeywordBuildsWithItsUnits) {
  struct Case {
    const char* keyword;
    const char* params;
    const char* state;
    IoUnits left;
    IoUnits right;
  };
  // Some keywords share a state type: geogoffset builds an Affine and molobadekas a Helmert. The
  // unit kinds then tell geogoffset, with Radians, from affine, with Whatever.
  const Case cases[] = {
      {"set", "", "Set", IoUnits::Whatever, IoUnits::Whatever},
      {"pop", "", "PopOp", IoUnits::Whatever, IoUnits::Whatever},
      {"noop", "", "Noop", IoUnits::Whatever, IoUnits::Whatever},
      {"cart", "", "Cart", IoUnits::Radians, IoUnits::Cartesian},
      {"geoc", "", "Geoc", IoUnits::Radians, IoUnits::Radians},
      {"push", "", "PushOp", IoUnits::Whatever, IoUnits::Whatever},
      {"geocent", "", "Geocent", IoUnits::Radians, IoUnits::Cartesian},
      {"axisswap", "+order=2,1", "AxisSwap", IoUnits::Whatever, IoUnits::Whatever},
      {"unitconvert", "+xy_in=deg +xy_out=rad", "UnitConvert", IoUnits::Degrees, IoUnits::Radians},
      {"topocentric", "+X_0=1 +Y_0=2 +Z_0=3", "Topocentric", IoUnits::Cartesian, IoUnits::Cartesian},
      {"horner", "+deg=1 +fwd_u=0,1,0 +fwd_v=0,1,0", "Horner", IoUnits::Whatever, IoUnits::Whatever},
      {"affine", "", "Affine", IoUnits::Whatever, IoUnits::Whatever},
      {"helmert", "+x=1", "Helmert", IoUnits::Cartesian, IoUnits::Cartesian},
      {"molodensky", "+dx=1 +dy=1 +dz=1 +da=1 +df=0", "Molodensky", IoUnits::Radians, IoUnits::Radians},
      {"geogoffset", "", "Affine", IoUnits::Radians, IoUnits::Radians},
      {"vertoffset", "", "VertOffset", IoUnits::Radians, IoUnits::Radians},
      {"tidesystem", "", "TideSystem", IoUnits::Radians, IoUnits::Radians},
      {"molobadekas", "+convention=coordinate_frame", "Helmert", IoUnits::Cartesian, IoUnits::Cartesian},
  };
  for (const Case& c : cases) {
    auto r = build(c.keyword, c.params);
    ASSERT_TRUE(r.ok()) << c.keyword << ": " << r.error().fmt();
    // A backward search from position 0 can match at index 0 alone, so this is a prefix test on
    // the printed form.
    EXPECT_EQ(r->operation->fmt().rfind(c.state, 0), 0u) << c.keyword << ": " << r->operation->fmt();
    EXPECT_EQ(r->left, c.left) << c.keyword;
    EXPECT_EQ(r->right, c.right) << c.keyword;
  }
}

TEST(Registry, UnknownKeywordsAreKindZero) {
  // Near misses guard against loose matching: wrong case, a trailing space, a shortened name, and
  // known names with characters added.
  for (const char* keyword : {"Helmert", "helmert ", "", "car", "carts", "pushpop", "merc", "xyzgridshiftt",
                              "unitconvertx", "proj"}) {
    EXPECT_EQ(error_kind(keyword, ""), 0) << '"' << keyword << '"';
  }
  auto r = build("Helmert", "");
  EXPECT_EQ(r.error().fmt(), "invalid PROJ string syntax or operation");
}

TEST(Registry, ConstructorErrorsPassUnchanged) {
  // The first two calls lack a required parameter, which gives 2, and the third has a value that
  // is not a known unit, which gives 3. The registry must not turn either into the kind 0 of an
  // unknown keyword.
  EXPECT_EQ(error_kind("molodensky", "+dy=0 +dz=0 +da=0 +df=0"), 2);
  EXPECT_EQ(error_kind("axisswap", ""), 2);
  EXPECT_EQ(error_kind("unitconvert", "+xy_in=parsec"), 3);
}

TEST(Registry, ConversionsAnswerNotMineForOtherKeywords) {
  const engine::Ellipsoid e = testing::ellipsoid();
  const engine::ParamList params;
  const engine::FileMap files;
  const engine::TransformationContext ctx{e, params, files};
  // An empty optional means the keyword belongs elsewhere. A filled one holds a result that may
  // itself be an error, as axisswap without an order shows with code 2, so both levels have to be
  // checked.
  EXPECT_FALSE(conversion_by_name("helmert", ctx).has_value());
  EXPECT_FALSE(conversion_by_name("Cart", ctx).has_value());
  ASSERT_TRUE(conversion_by_name("cart", ctx).has_value());
  EXPECT_TRUE(conversion_by_name("cart", ctx)->ok());
  ASSERT_TRUE(conversion_by_name("axisswap", ctx).has_value());
  EXPECT_EQ(conversion_by_name("axisswap", ctx)->error().code(), 2);
}

TEST(Registry, GridKeywordsAreRecognised) {
  struct Case {
    const char* keyword;
    const char* params;
    int kind;
  };
  // Kind 2 reports a missing parameter and 5 a file that cannot be used, so either one proves that
  // the keyword was found. For deformation, +dt together with +t_epoch gives 4 although a.tif
  // alone would give 5, so that conflict is reported ahead of the file.
  const Case cases[] = {
      {"hgridshift", "", 2},           {"hgridshift", "+grids=ntv2_0.gsb", 5},
      {"vgridshift", "", 2},           {"vgridshift", "+grids=egm96_15.gtx", 5},
      {"gridshift", "", 2},            {"gridshift", "+grids=a.tif", 5},
      {"xyzgridshift", "", 2},         {"xyzgridshift", "+grids=a.tif", 5},
      {"deformation", "+t_epoch=2000", 2}, {"deformation", "+grids=a.tif", 2},
      {"deformation", "+grids=a.tif +dt=1 +t_epoch=2000", 4}, {"deformation", "+grids=a.tif +dt=1", 5},
      {"tinshift", "", 2},             {"tinshift", "+file=a.json", 5},
      {"defmodel", "", 2},             {"defmodel", "+model=m.json", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(error_kind(c.keyword, c.params), c.kind) << c.keyword << " " << c.params;
}

TEST(Registry, FirstOccurrenceOfAParameterCounts) {
  // With the first value kept, a parameter can be overridden by placing another one in front of
  // it.
  auto r = build("helmert", "+x=1 +x=2");
  EXPECT_EQ(r->operation->fwd4d({0, 0, 0, 0}).value().x, 1);
}

}  // namespace
}  // namespace meridra::transformations
