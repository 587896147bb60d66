// Steps rewritten into inner pipelines for datum shifts, grids and axis order, and pipelines that use the
// conversions and transformations.
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "compiler/compile.hpp"
#include "engine/core/coord_stack.hpp"
#include "compiler/pipeline.hpp"

namespace meridra::engine {
namespace {

const Coord4 kPoint{0.15, 0.9, 10, 0};

Pj compile(const std::string& text) {
  auto r = operation_from_proj_string(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().fmt());
  return std::move(r).value();
}

std::vector<std::string> step_names(const Pj& pj) {
  std::vector<std::string> names;
  if (const auto* p = dynamic_cast<const Pipeline*>(pj.operation.get())) {
    for (const Pj& s : p->steps()) names.push_back(s.op_name);
  } else {
    names.push_back(pj.op_name);
  }
  return names;
}

void expect_same_result(const std::string& a, const std::string& b) {
  Coord4 ra = *compile(a).apply_fwd(kPoint);
  Coord4 rb = *compile(b).apply_fwd(kPoint);
  EXPECT_NEAR(ra.x, rb.x, 1e-9) << a;
  EXPECT_NEAR(ra.y, rb.y, 1e-9) << a;
  EXPECT_NEAR(ra.z, rb.z, 1e-9) << a;
}

const std::string kGrs80 = " +a=6378137 +es=0.006694380022900787";

std::string explicit_helmert(const std::string& values) {
  return "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=helmert +towgs84=" + values +
         " +convention=position_vector +inv +step +proj=cart +inv" + kGrs80 +
         " +step +proj=utm +zone=32" + kGrs80;
}

TEST(Expansion, Towgs84IsPaddedOrCutAndWrapsTheProjection) {
  Pj pj = compile("+proj=utm +zone=32 +towgs84=1,2");
  EXPECT_EQ(step_names(pj), (std::vector<std::string>{"cart", "helmert", "cart", "utm"}));
  expect_same_result("+proj=utm +zone=32 +towgs84=1,2", explicit_helmert("1,2,0"));
  expect_same_result("+proj=utm +zone=32 +towgs84=1,2,3,4", explicit_helmert("1,2,3,4,0,0,0"));
  expect_same_result("+proj=utm +zone=32 +towgs84=1,2,3,4,5,6,7,8", explicit_helmert("1,2,3,4,5,6,7"));
  // The shift really applies: a metre of dx moves the point.
  Coord4 shifted = *pj.apply_fwd(kPoint);
  Coord4 plain = *compile("+proj=utm +zone=32").apply_fwd(kPoint);
  EXPECT_GT(std::hypot(shifted.x - plain.x, shifted.y - plain.y), 0.5);
  // The built-in datum's shift is used when no towgs84 is given.
  EXPECT_EQ(step_names(compile("+proj=utm +zone=32 +datum=OSGB36")),
            (std::vector<std::string>{"cart", "helmert", "cart", "utm"}));
}

TEST(Expansion, ZeroShiftsGridsAxesAndNonProjections) {
  EXPECT_EQ(step_names(compile("+proj=utm +zone=32 +ellps=WGS84 +towgs84=0,0,0")),
            (std::vector<std::string>{"utm"}));
  EXPECT_EQ(step_names(compile("+proj=utm +zone=32 +ellps=WGS84 +datum=WGS84")), (std::vector<std::string>{"utm"}));
  Pj grs = compile("+proj=utm +zone=32 +towgs84=0,-0.0,0.0");
  EXPECT_EQ(step_names(grs), (std::vector<std::string>{"cart", "cart", "utm"}));
  // GRS80 and WGS84 differ by a tenth of a millimetre here.
  Coord4 a = *grs.apply_fwd(kPoint);
  Coord4 b = *compile("+proj=utm +zone=32").apply_fwd(kPoint);
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);

  // A datum defined by grids gives no shift of its own.
  EXPECT_EQ(step_names(compile("+proj=utm +zone=32 +datum=NAD27")), (std::vector<std::string>{"utm"}));
  // With nadgrids the grid is used and towgs84 ignored: the missing grid shows the grid step was built.
  auto grid = operation_from_proj_string("+proj=utm +zone=32 +nadgrids=missing.gsb +towgs84=1,2,3");
  ASSERT_FALSE(grid.ok());
  EXPECT_EQ(grid.error().kind(), OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_EQ(operation_from_proj_string("+proj=utm +zone=32 +geoidgrids=missing.gtx").error().kind(),
            OpErrorKind::FileNotFoundOrInvalid);

  Pj neu = compile("+proj=utm +zone=32 +axis=neu");
  EXPECT_EQ(step_names(neu), (std::vector<std::string>{"utm", "axisswap"}));
  Coord4 swapped = *neu.apply_fwd(kPoint);
  EXPECT_EQ(swapped.x, b.y);
  EXPECT_EQ(swapped.y, b.x);
  EXPECT_EQ(step_names(compile("+proj=utm +zone=32 +axis= enu")), (std::vector<std::string>{"utm"}));
  EXPECT_EQ(step_names(compile("+proj=axisswap +axis=neu")), (std::vector<std::string>{"axisswap"}));
  EXPECT_EQ(step_names(compile("+proj=helmert +towgs84=1,2,3")), (std::vector<std::string>{"helmert"}));

  // A construction error of the wrapped projection reappears from the inner pipeline.
  EXPECT_EQ(operation_from_proj_string("+proj=utm +zone=0 +towgs84=1,2,3").error().kind(),
            OpErrorKind::IllegalArgValue);
  // A projection whose constructor refuses with kind InvalidOp counts as none: the step is built directly,
  // so its own error wins over the missing grid or the unreadable shift that would come first inside.
  for (const char* text : {"+proj=omerc +nadgrids=missing.gsb", "+proj=omerc +towgs84=a,b,c",
                           "+proj=lagrng +W=0 +geoidgrids=missing.gtx"}) {
    EXPECT_EQ(operation_from_proj_string(text).error().kind(), OpErrorKind::InvalidOp) << text;
  }
  EXPECT_EQ(operation_from_proj_string("+proj=omerc +lat_0=10 +alpha=30 +nadgrids=missing.gsb").error().kind(),
            OpErrorKind::FileNotFoundOrInvalid);
  // The inner pipeline keeps the step's inversion outside: inverted, the whole expansion runs backwards.
  Pj inv = compile("+proj=utm +zone=32 +towgs84=1,2,3 +inv");
  EXPECT_TRUE(inv.inverted);
  Coord4 there = *compile("+proj=utm +zone=32 +towgs84=1,2,3").apply_fwd(kPoint);
  Coord4 back = *inv.apply_fwd(there);
  EXPECT_NEAR(back.x, kPoint.x, 1e-12);
  EXPECT_NEAR(back.y, kPoint.y, 1e-12);
}

TEST(Expansion, PipelinesWithConversions) {
  // Neighbouring axis swaps that undo each other are removed.
  EXPECT_EQ(step_names(compile("+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=axisswap +order=2,1 "
                               "+step +proj=utm +zone=32")),
            (std::vector<std::string>{"utm"}));
  EXPECT_EQ(compile("+proj=axisswap +order=2,1").axisswap_order, (AxisOrder{2, 1, 3, 4}));
  // Geocentric steps keep the frames: a pipeline there and back returns the input.
  Pj round = compile("+proj=pipeline +ellps=GRS80 +step +proj=cart +step +proj=cart +inv");
  Coord4 r = *round.apply_fwd(kPoint);
  EXPECT_NEAR(r.x, kPoint.x, 1e-14);
  EXPECT_NEAR(r.y, kPoint.y, 1e-14);
  EXPECT_NEAR(r.z, kPoint.z, 1e-8);
  // push and pop see only their own run's values.
  Pj keep_height = compile(
      "+proj=pipeline +step +proj=push +v_3 +step +proj=cart +ellps=GRS80 +step +proj=helmert +z=100 "
      "+step +proj=cart +inv +ellps=GRS80 +step +proj=pop +v_3");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keep_height.apply_fwd(kPoint)->z, kPoint.z);
  EXPECT_EQ(engine::CoordStack::depth(), 1u);
  // A 3-D run of a pipeline returns the transformed height.
  Pj lift = compile("+proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=helmert +z=100 "
                    "+step +proj=cart +inv +ellps=GRS80");
  auto lifted = lift.operation->fwd3d(Coord3{kPoint.x, kPoint.y, kPoint.z});
  ASSERT_TRUE(lifted.ok());
  EXPECT_NEAR(lifted->z, kPoint.z + 100 * std::sin(kPoint.y), 1e-3);
}

TEST(Expansion, OneCompiledPipelineRunsOnManyThreads) {
  const Pj pj = compile(
      "+proj=pipeline +step +proj=push +v_3 +step +proj=utm +zone=32 +towgs84=10,20,30 +step +proj=pop +v_3");
  std::vector<Coord4> inputs;
  for (int i = 0; i < 400; ++i) inputs.push_back(Coord4{0.1 + i * 1e-4, 0.5 + i * 1e-3, i * 1.0, 0});
  std::vector<Coord4> expected;
  for (const Coord4& c : inputs) expected.push_back(*pj.apply_fwd(c));
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          auto r = pj.apply_fwd(inputs[i]);
          if (!r.ok() || !(*r == expected[i])) ++mismatches[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(expected[7].z, inputs[7].z);  // pop restored each run's own height
}

TEST(Expansion, InverseCheckAndUnitPropagation) {
  // A singular affine map has no inverse: fatal only where the pipeline would run it backwards.
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"+proj=pipeline +step +proj=affine +s11=0", true},
      {"+proj=pipeline +step +proj=affine +s11=0 +inv", false},
      {"+proj=pipeline +inv +step +proj=affine +s11=0", false},
      {"+proj=pipeline +inv +step +proj=affine +s11=0 +inv", true},
      {"+proj=pipeline +step +proj=affine +s11=0 +inv +omit_fwd", true},
      {"+proj=pipeline +inv +step +proj=affine +s11=0 +omit_inv", true},
  };
  for (const Case& c : cases) {
    auto r = operation_from_proj_string(c.text);
    EXPECT_EQ(r.ok(), c.ok) << c.text;
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind(), OpErrorKind::NoInverseOp) << c.text;
    }
  }
  // Open steps take the unit kind of their neighbours, planar units counted as metres.
  Pj mid = compile("+proj=pipeline +step +proj=utm +zone=32 +step +proj=affine +xoff=1 +step +proj=utm +zone=32 +inv");
  const auto& steps = dynamic_cast<const Pipeline&>(*mid.operation).steps();
  EXPECT_EQ(steps[1].left, IoUnits::Projected);
  EXPECT_EQ(steps[1].right, IoUnits::Projected);
  Pj first = compile("+proj=pipeline +step +proj=affine +step +proj=utm +zone=32");
  EXPECT_EQ(first.left, IoUnits::Radians);
  EXPECT_EQ(first.right, IoUnits::Projected);
}

}  // namespace
}  // namespace meridra::engine
