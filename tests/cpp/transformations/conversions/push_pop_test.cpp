#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "../build_op.hpp"
#include "compiler/compile.hpp"
#include "engine/core/coord_stack.hpp"
#include "compiler/pipeline.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using engine::CoordStack;
using engine::CoordStackFrame;
using testing::op;

// Single push/pop operations work on the thread's base frame; each test runs inside its own frame so
// that values it leaves behind cannot reach another test.
class CoordStackTest : public ::testing::Test {
 protected:
  CoordStackFrame frame_;
};

TEST_F(CoordStackTest, PushTwicePopThrice) {
  auto push = op("push", "+v_1 +v_2");
  auto pop = op("pop", "+v_1 +v_2");
  EXPECT_EQ(push->fwd4d({1, 2, 3, 4}).value(), (Coord4{1, 2, 3, 4}));
  EXPECT_EQ(push->fwd4d({5, 6, 7, 8}).value(), (Coord4{5, 6, 7, 8}));
  EXPECT_EQ(pop->fwd4d({0, 0, 0, 0}).value(), (Coord4{5, 6, 0, 0}));
  EXPECT_EQ(pop->fwd4d({0, 0, 0, 0}).value(), (Coord4{1, 2, 0, 0}));
  EXPECT_EQ(pop->fwd4d({9, 9, 9, 9}).value(), (Coord4{9, 9, 9, 9}));  // empty: unchanged
}

TEST_F(CoordStackTest, SelectionAndDirections) {
  op("push", "")->fwd4d({1, 2, 3, 4}).value();  // no keys: all four components
  EXPECT_EQ(op("pop", "+v_4")->fwd4d({0, 0, 0, 0}).value(), (Coord4{0, 0, 0, 4}));
  EXPECT_EQ(op("pop", "")->fwd4d({0, 0, 0, 0}).value(), (Coord4{1, 2, 3, 0}));
  // A key with any value selects its component, "false" included.
  op("pop", "+v_3=false")->inv4d({0, 0, 30, 0}).value();  // inverse pop pushes
  EXPECT_EQ(op("push", "+v_3")->inv4d({0, 0, 0, 0}).value(), (Coord4{0, 0, 30, 0}));  // inverse push pops
}

TEST_F(CoordStackTest, FramesIsolateRuns) {
  auto push = op("push", "+v_1");
  auto pop = op("pop", "+v_1");
  const std::size_t depth = CoordStack::depth();
  {
    CoordStackFrame inner;
    push->fwd4d({7, 0, 0, 0}).value();
  }
  EXPECT_EQ(CoordStack::depth(), depth);
  EXPECT_EQ(pop->fwd4d({1, 0, 0, 0}).value().x, 1);  // the inner value left with its frame
  for (int i = 0; i < 10; ++i) CoordStack::leave();  // never below the base frame
  EXPECT_EQ(CoordStack::depth(), 1u);
}

TEST(CoordStack, EachThreadHasItsOwn) {
  auto push = op("push", "+v_1");
  auto pop = op("pop", "+v_1");
  CoordStackFrame frame;
  push->fwd4d({42, 0, 0, 0}).value();
  double seen = 0;
  std::size_t depth = 0;
  std::thread([&] {
    depth = CoordStack::depth();
    seen = pop->fwd4d({-1, 0, 0, 0}).value().x;
  }).join();
  EXPECT_EQ(depth, 1u);
  EXPECT_EQ(seen, -1);
  EXPECT_EQ(pop->fwd4d({-1, 0, 0, 0}).value().x, 42);
}

TEST(CoordStackPipeline, HeightSurvivesADatumShift) {
  auto pj = engine::operation_from_proj_string(
      "+proj=pipeline +step +proj=push +v_3 +step +proj=cart +ellps=GRS80 "
      "+step +proj=helmert +x=100 +y=-50 +z=80 +rx=1 +convention=position_vector "
      "+step +inv +proj=cart +ellps=GRS80 +step +proj=pop +v_3");
  ASSERT_TRUE(pj.ok()) << pj.error().fmt();
  const Coord4 in{0.2, 0.8, 123.25, 0};
  const Coord4 out = pj->apply_fwd(in).value();
  EXPECT_EQ(out.z, 123.25);
  EXPECT_NE(out.y, in.y);
  const Coord4 back = pj->apply_inv(out).value();
  EXPECT_EQ(back.z, 123.25);
  EXPECT_NEAR(back.y, in.y, 1e-10);
  EXPECT_EQ(CoordStack::depth(), 1u);
}

TEST(CoordStackPipeline, RunsAreIndependent) {
  // A run that pushes without popping must leave nothing for a later run that pops.
  auto pushes = engine::operation_from_proj_string("+proj=pipeline +step +proj=push +v_1 +step +proj=set +v_2=0");
  auto pops = engine::operation_from_proj_string("+proj=pipeline +step +proj=set +v_2=0 +step +proj=pop +v_1");
  ASSERT_TRUE(pushes.ok()) << pushes.error().fmt();
  ASSERT_TRUE(pops.ok()) << pops.error().fmt();
  EXPECT_EQ(pushes->apply_fwd({5, 1, 0, 0}).value(), (Coord4{5, 0, 0, 0}));
  EXPECT_EQ(pops->apply_fwd({6, 1, 0, 0}).value(), (Coord4{6, 0, 0, 0}));
  EXPECT_EQ(CoordStack::depth(), 1u);
  // Inverse: the last step (pop) runs first and pushes; the first step (push) runs last and pops.
  auto swap = engine::operation_from_proj_string(
      "+proj=pipeline +step +proj=push +v_2 +step +proj=set +v_2=99 +step +proj=pop +v_2");
  ASSERT_TRUE(swap.ok()) << swap.error().fmt();
  EXPECT_EQ(swap->apply_inv({1, 2, 3, 4}).value(), (Coord4{1, 2, 3, 4}));
  EXPECT_EQ(swap->apply_fwd({1, 2, 3, 4}).value(), (Coord4{1, 2, 3, 4}));
}

TEST(CoordStackPipeline, NestedPipelinesKeepTheirOwnFrames) {
  // What a nested pipeline pushes stays inside it, whether or not the outer pipeline pushes or pops itself;
  // a pipeline without push or pop steps leaves the caller's frame alone.
  auto step = [](const char* text) {
    auto pj = engine::operation_from_proj_string(text);
    EXPECT_TRUE(pj.ok()) << text;
    return std::move(pj).value();
  };
  std::vector<engine::Pj> with_pop;
  with_pop.push_back(step("+proj=pipeline +step +proj=push +v_1 +step +proj=set +v_1=7"));
  with_pop.push_back(step("+proj=pop +v_1"));
  const engine::Pipeline outer_pops(std::move(with_pop));
  EXPECT_EQ(outer_pops.fwd4d({5, 1, 0, 0}).value(), (Coord4{7, 1, 0, 0}));
  std::vector<engine::Pj> plain;
  plain.push_back(step("+proj=pipeline +step +proj=push +v_1 +step +proj=set +v_1=7"));
  plain.push_back(step("+proj=set +v_2=3"));
  const engine::Pipeline outer_plain(std::move(plain));
  EXPECT_EQ(outer_plain.fwd4d({5, 1, 0, 0}).value(), (Coord4{7, 3, 0, 0}));
  EXPECT_EQ(CoordStack::depth(), 1u);

  CoordStackFrame frame;
  CoordStack::push({true, false, false, false}, Coord4{42, 0, 0, 0});
  const engine::Pipeline no_stack_steps([&] {
    std::vector<engine::Pj> steps;
    steps.push_back(step("+proj=set +v_2=3"));
    return steps;
  }());
  EXPECT_EQ(no_stack_steps.fwd4d({5, 1, 0, 0}).value(), (Coord4{5, 3, 0, 0}));
  EXPECT_EQ(CoordStack::pop({true, false, false, false}, Coord4{}).x, 42);
}

}  // namespace
}  // namespace meridra::transformations
