#include "compiler/compile.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "compiler/pipeline.hpp"
#include "compiler/tokenizer.hpp"

namespace meridra::engine {
namespace {

std::optional<OpErrorKind> error_of(const char* text) {
  OpResult<Pj> r = operation_from_proj_string(text);
  if (r.ok()) return std::nullopt;
  return r.error().kind();
}

TEST(Compile, ErrorKindsOfMalformedTexts) {
  struct Case {
    const char* text;
    std::optional<OpErrorKind> kind;
  };
  const Case cases[] = {
      {"", OpErrorKind::MissingParam},
      {"   ", OpErrorKind::MissingParam},
      {"+proj", OpErrorKind::MissingParam},
      {"+zone=3", OpErrorKind::MissingParam},
      {"+proj=nosuchthing", OpErrorKind::InvalidOp},
      {"+proj=pipeline", OpErrorKind::MissingParam},
      {"+step +proj=tmerc +proj=pipeline", OpErrorKind::InvalidOp},
      {"+proj=pipeline +proj=pipeline +step +proj=tmerc", OpErrorKind::InvalidOp},
      {"+proj=pipeline +proj=tmerc +step +proj=tmerc", OpErrorKind::InvalidOp},
      {"+proj=pipeline +o_proj=tmerc +step +proj=tmerc", OpErrorKind::InvalidOp},
      {"+proj=pipeline +step +step +proj=tmerc", OpErrorKind::MissingParam},
      {"+proj=pipeline +step +zone=3", OpErrorKind::MissingParam},
      {"+proj=pipeline +step +proj=", OpErrorKind::MissingParam},
      {"+proj=pipeline +step +proj=tmerc +omit_fwd +omit_inv", OpErrorKind::MissingParam},
      // Planar output of the first step meets the geographic input of the second.
      {"+proj=pipeline +step +proj=tmerc +step +proj=tmerc", OpErrorKind::InvalidOp},
      {"+proj=pipeline +step +proj=tmerc +step +proj=tmerc +inv", std::nullopt},
      {"+proj=pipeline +step +proj=tmerc +o_proj=x +step +proj=tmerc +inv", std::nullopt},
      {"+proj=pipeline +ellps=GRS80 +step +proj=utm +zone=32 +step +proj=utm +zone=33 +inv", std::nullopt},
      {"+proj=utm +zone=32 +units=nosuchunit", OpErrorKind::IllegalArgValue},
      {"+proj=utm +zone=32 +vunits=nosuchunit", OpErrorKind::IllegalArgValue},
      {"+proj=utm +zone=32 +pm=nowhere", OpErrorKind::IllegalArgValue},
      {"+proj=utm +zone=32 +ellps=nosuch", OpErrorKind::InvalidEllipsoid},
      {"+proj=pipeline +ellps=nosuch +step +proj=tmerc", OpErrorKind::InvalidEllipsoid},
      // A number the operation reads that holds no number, or overflows, is refused rather than taken as
      // absent; a leading number followed by text keeps its reading, and "inf" says what it means.
      {"+proj=tmerc +lon_0=abc", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +lon_0=", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +lat_0=-1e999", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +x_0=1e999", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +k=abc", OpErrorKind::IllegalArgValue},
      {"+proj=utm +zone=32 +pm=3e333w", OpErrorKind::IllegalArgValue},
      {"+proj=utm +zone=abc", OpErrorKind::IllegalArgValue},
      {"+proj=merc +lat_ts=x", OpErrorKind::IllegalArgValue},
      {"+proj=lcc +lat_1=x", OpErrorKind::IllegalArgValue},  // not "missing": the value is there
      {"+proj=tmerc +a=abc", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +ellps=GRS80 +rf=1e999", OpErrorKind::IllegalArgValue},
      {"+proj=helmert +x=abc", OpErrorKind::IllegalArgValue},
      {"+proj=helmert +towgs84=1,2,1e999", OpErrorKind::IllegalArgValue},
      {"+proj=pipeline +step +proj=tmerc +lon_0=abc +step +proj=tmerc +inv", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +lon_0=5abc +x_0=100m", std::nullopt},
      {"+proj=tmerc +lon_0=9d30'E", std::nullopt},
      {"+proj=affine +xoff=inf", std::nullopt},
      {"+proj=vgridshift +grids=@none +t_final=now +t_epoch=2000", std::nullopt},
      // topocentric's origin is its own: an unreadable one is missing, as its constructor says; an origin
      // height, which would default to 0, and the other common parameters are illegal values.
      {"+proj=topocentric +X_0=abc +Y_0=0 +Z_0=0", OpErrorKind::MissingParam},
      {"+proj=topocentric +X_0=6378137 +Y_0=0 +Z_0=1e999", OpErrorKind::MissingParam},
      {"+proj=topocentric +lon_0=abc +lat_0=0", OpErrorKind::MissingParam},
      {"+proj=topocentric +lon_0=0 +lat_0=", OpErrorKind::MissingParam},
      {"+proj=pipeline +step +proj=topocentric +lon_0=0 +lat_0=abc", OpErrorKind::MissingParam},
      {"+proj=topocentric +lon_0=0 +lat_0=0 +h_0=abc", OpErrorKind::IllegalArgValue},
      {"+proj=topocentric +X_0=6378137 +Y_0=0 +Z_0=0 +k=abc", OpErrorKind::IllegalArgValue},
      {"+proj=topocentric +X_0=6378137 +Y_0=0 +Z_0=0 +units=furlong", OpErrorKind::IllegalArgValue},
      {"+proj=topocentric +X_0=6378137 +Y_0=0 +Z_0=0 +pm=xyz", OpErrorKind::IllegalArgValue},
      {"+proj=topocentric +X_0=6378137 +Y_0=0 +Z_0=0", std::nullopt},
      // A method named by the next parameter, or twice, and "+step" in a text that is no pipeline (where it
      // would be an ordinary parameter, and a chain written without its head one step).
      {"+proj= +ellps=GRS80", OpErrorKind::MissingParam},
      {"+proj=pipeline +step +proj= +ellps=GRS80", OpErrorKind::MissingParam},
      {"+proj=tmerc +proj=merc", OpErrorKind::InvalidOp},
      {"+proj=pipeline +step +proj=tmerc +proj=merc", OpErrorKind::InvalidOp},
      {"+proj=tmerc +step +proj=merc", OpErrorKind::InvalidOp},
      {"+step +proj=tmerc", OpErrorKind::InvalidOp},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.kind) << c.text;
}

// "+inv" and "+inverted" are one flag wherever they stand: on a single step, on a pipeline step (also one
// expanded around a datum shift) and on the pipeline itself.
TEST(Compile, InversionFlagsMeanTheSameEverywhere) {
  EXPECT_TRUE(operation_from_proj_string("+proj=tmerc +inv")->inverted);
  EXPECT_TRUE(operation_from_proj_string("+proj=tmerc +inverted")->inverted);
  EXPECT_FALSE(operation_from_proj_string("+proj=tmerc +inv=1")->inverted);
  for (const char* flag : {"+inv", "+inverted"}) {
    for (const char* step : {"+proj=utm +zone=32", "+proj=utm +zone=32 +towgs84=1,2,3"}) {
      const std::string text = std::string("+proj=pipeline +step ") + step + " " + flag;
      Pj pj = *operation_from_proj_string(text);
      const auto* pipe = dynamic_cast<const Pipeline*>(pj.operation.get());
      ASSERT_NE(pipe, nullptr) << text;
      EXPECT_TRUE(pipe->steps().front().inverted) << text;
      EXPECT_FALSE(pj.inverted) << text;
    }
    Pj whole = *operation_from_proj_string(std::string("+proj=pipeline ") + flag + " +step +proj=utm +zone=32");
    EXPECT_TRUE(whole.inverted) << flag;
    EXPECT_EQ(whole.left, IoUnits::Projected) << flag;
  }
}

// The ends of a program as it runs forward: an inverted projection takes metres and gives angles, however
// its inversion is written, alone, with an axis order, or as a pipeline.
TEST(Compile, ProgramEndsFollowInversion) {
  struct Case {
    const char* text;
    IoUnits input;
    IoUnits output;
  };
  const Case cases[] = {
      {"+proj=utm +zone=32", IoUnits::Radians, IoUnits::Projected},
      {"+proj=utm +zone=32 +inv", IoUnits::Projected, IoUnits::Radians},
      {"+proj=utm +zone=32 +inverted", IoUnits::Projected, IoUnits::Radians},
      {"+proj=utm +zone=32 +axis=neu +inv", IoUnits::Projected, IoUnits::Radians},
      {"+proj=merc +inv", IoUnits::Projected, IoUnits::Radians},
      {"+proj=cart +inv", IoUnits::Cartesian, IoUnits::Radians},
      {"+proj=pipeline +step +proj=utm +zone=32 +inv", IoUnits::Projected, IoUnits::Radians},
      {"+proj=pipeline +inv +step +proj=utm +zone=32", IoUnits::Projected, IoUnits::Radians},
      {"+proj=pipeline +inv +step +proj=utm +zone=32 +inv", IoUnits::Radians, IoUnits::Projected},
  };
  for (const Case& c : cases) {
    OpResult<CompiledProgram> program = program_from_proj_string(c.text);
    ASSERT_TRUE(program.ok()) << c.text;
    EXPECT_EQ(program->input, c.input) << c.text;
    EXPECT_EQ(program->output, c.output) << c.text;
  }
}

TEST(Compile, PipelineStepsFlagsGlobalsAndUnits) {
  Pj pj = *operation_from_proj_string(
      "+proj=pipeline +ellps=GRS80 +k_0=0.5 +step +proj=tmerc +lon_0=3 +step +inv +proj=tmerc +k_0=2 +omit_fwd");
  const auto* pipe = dynamic_cast<const Pipeline*>(pj.operation.get());
  ASSERT_NE(pipe, nullptr);
  ASSERT_EQ(pipe->steps().size(), 2u);
  const Pj& a = pipe->steps()[0];
  const Pj& b = pipe->steps()[1];
  EXPECT_EQ(a.ellipsoid.es, Ellipsoid::named("GRS80")->es);
  EXPECT_EQ(b.ellipsoid.a, 6378137.0);
  EXPECT_EQ(a.k0, 0.5);  // from the globals
  EXPECT_EQ(b.k0, 2.0);  // the step's own value wins
  EXPECT_NEAR(a.lam0, 3 * M_PI / 180, 1e-15);
  EXPECT_FALSE(a.inverted);
  EXPECT_TRUE(b.inverted);
  EXPECT_TRUE(b.omit_fwd);
  EXPECT_FALSE(b.omit_inv);
  EXPECT_EQ(pj.left, IoUnits::Radians);
  EXPECT_EQ(pj.right, IoUnits::Radians);
  EXPECT_TRUE(pj.bypass_prepare_finalize);
  EXPECT_TRUE(pj.op_name.empty());
  EXPECT_FALSE(pj.inverted);

  Pj inverted = *operation_from_proj_string("+proj=pipeline +inv +step +proj=utm +zone=32");
  EXPECT_TRUE(inverted.inverted);
  EXPECT_EQ(inverted.left, IoUnits::Projected);
  EXPECT_EQ(inverted.right, IoUnits::Radians);

  // Without global ellipsoid keys the pipeline ellipsoid is GRS80.
  Pj plain = *operation_from_proj_string("+proj=pipeline +step +proj=tmerc");
  EXPECT_EQ(plain.ellipsoid.es, Ellipsoid::named("GRS80")->es);
}

TEST(Compile, RenderStepParams) {
  ParamList p = tokenize_proj_string(
      "+proj=tmerc +ellps=GRS80 +lat_0=1 +towgs84=1,2,3 +axis=neu +inv +south +nadgrids=x +geoidgrids=y +R=1");
  Ellipsoid el = *Ellipsoid::named("GRS80");
  EXPECT_EQ(render_step_params(p, el), "+proj=tmerc +lat_0=1 +south +a=6378137 +es=0.006694380022900787");
  EXPECT_EQ(tokenize_proj_string(render_step_params(p, el)).get_f64("es"), el.es);
}

}  // namespace
}  // namespace meridra::engine
