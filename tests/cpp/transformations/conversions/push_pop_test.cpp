#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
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

// One compiled step (or pipeline) of a nested pipeline.
engine::Pj step(const char* text) {
  auto pj = engine::operation_from_proj_string(text);
  EXPECT_TRUE(pj.ok()) << text;
  return std::move(pj).value();
}

TEST(CoordStackPipeline, NestedPipelinesKeepTheirOwnFrames) {
  // What a nested pipeline pushes stays inside it, whether or not the outer pipeline pushes or pops itself;
  // a pipeline without push or pop steps leaves the caller's frame alone.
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

namespace meridra::transformations {
namespace {

using engine::CoordBlock;
using engine::PointState;

// Points that take every road: ordinary ones, ones that a step fails (a latitude pushed past the pole
// reaches a Mercator step), and ones given with an infinite coordinate, which come out as "no result".
std::vector<Coord4> mixed_points(std::size_t n) {
  std::vector<Coord4> v;
  for (std::size_t i = 0; i < n; ++i) {
    const double f = static_cast<double>(i) / static_cast<double>(n);
    Coord4 c{-3 + 6 * f, -1.4 + 2.8 * std::fmod(f * 7.3, 1.0), 10 * f - 3, 2000 + f};
    if (i % 7 == 3) c.y = 1.2;  // past the pole once 0.5 is added
    if (i % 11 == 5) c.x = HUGE_VAL;
    v.push_back(c);
  }
  return v;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every point through the block road (blocks of the facade's size, each with the index of its first point)
// and one by one: the same values to the bit, the same errors, at the same points. Returns the number of
// points that failed.
std::size_t expect_roads_agree(const engine::Pj& pj, const std::vector<Coord4>& in, bool inverse,
                               const std::string& what) {
  const std::size_t n = in.size();
  std::vector<double> x(n), y(n), z(n), t(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = in[i].x, y[i] = in[i].y, z[i] = in[i].z, t[i] = in[i].t;
  std::vector<PointState> states(n, PointState::Active);
  std::vector<std::pair<std::size_t, engine::OpError>> errors;
  for (std::size_t i = 0; i < n; i += engine::kBlockSize) {
    CoordBlock b{x.data() + i, y.data() + i, z.data() + i, t.data() + i, states.data() + i,
                 std::min(engine::kBlockSize, n - i), i, &errors};
    inverse ? pj.apply_inv_block(b) : pj.apply_fwd_block(b);
  }
  const CoordBlock whole{x.data(), y.data(), z.data(), t.data(), states.data(), n, 0, &errors};
  std::size_t failed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const engine::OpResult<Coord4> one = inverse ? pj.apply_inv(in[i]) : pj.apply_fwd(in[i]);
    if (!one.ok()) {
      ++failed;
      EXPECT_EQ(states[i], PointState::Failed) << what << " point " << i;
      if (whole.error_of(i) == nullptr) continue;
      EXPECT_EQ(whole.error_of(i)->kind(), one.error().kind()) << what << " point " << i;
      continue;
    }
    EXPECT_NE(states[i], PointState::Failed) << what << " point " << i;
    const Coord4 r = *one;
    EXPECT_TRUE(same_bits(x[i], r.x) && same_bits(y[i], r.y) && same_bits(z[i], r.z) && same_bits(t[i], r.t))
        << what << " point " << i << ": (" << x[i] << ", " << y[i] << ", " << z[i] << ", " << t[i] << ") against ("
        << r.x << ", " << r.y << ", " << r.z << ", " << r.t << ")";
  }
  EXPECT_EQ(errors.size(), failed) << what;
  EXPECT_EQ(CoordStack::depth(), 1u) << what;
  return failed;
}

TEST(PushPopBlocks, BlocksGiveWhatPointsGive) {
  const char* const texts[] = {
      // The height kept across a datum shift.
      "+proj=pipeline +step +proj=push +v_3 +step +proj=cart +ellps=GRS80 +step +proj=helmert +x=100 +y=-50 "
      "+z=80 +rx=1 +convention=position_vector +step +inv +proj=cart +ellps=intl +step +proj=pop +v_3",
      // Several pairs, nested and interleaved, with points failing between a push and its pop (the Mercator
      // step past the pole), and a last pop that finds its stack empty. Each height popped is added into
      // the longitude, so that every pop shows in the result.
      "+proj=pipeline +step +proj=push +v_3 +step +proj=push +v_1 +v_2 +step +proj=affine +yoff=0.5 +zoff=7 "
      "+step +proj=merc +ellps=GRS80 +step +proj=push +v_3 +v_4 +step +inv +proj=merc +ellps=GRS80 "
      "+step +proj=set +v_3=1 +v_4=2 +step +proj=pop +v_1 +v_2 +step +proj=pop +v_3 +v_4 "
      "+step +proj=affine +s13=0.001 +step +proj=pop +v_3 +step +proj=affine +s13=0.001 +s23=0.002 "
      "+step +proj=pop +v_1",
      // A pop before any push, and a push and a pop of all four components.
      "+proj=pipeline +step +proj=pop +v_2 +step +proj=push +step +proj=affine +xoff=1 +yoff=1 +zoff=1 "
      "+toff=1 +step +proj=pop",
  };
  const std::vector<Coord4> points = mixed_points(700);
  for (const char* text : texts) {
    auto pj = engine::operation_from_proj_string(text);
    ASSERT_TRUE(pj.ok()) << text << ": " << pj.error().fmt();
    const std::size_t failed = expect_roads_agree(*pj, points, false, std::string("forward ") + text) +
                               expect_roads_agree(*pj, points, true, std::string("inverse ") + text);
    // The Mercator steps fail a point in seven, in both directions.
    if (std::string(text).find("merc") != std::string::npos) {
      EXPECT_GT(failed, 150u) << text;
    }
  }
}

TEST(PushPopBlocks, NestedPipelinesKeepTheirOwnStacks) {
  // The inner pipeline pushes and pops within itself and leaves a value pushed; the outer pipeline's own
  // pairs run around it and must not see that value.
  std::vector<engine::Pj> inner_steps;
  inner_steps.push_back(step("+proj=push +v_1 +v_3"));
  inner_steps.push_back(step("+proj=affine +xoff=0.25 +zoff=100"));
  inner_steps.push_back(step("+proj=merc +ellps=GRS80"));
  inner_steps.push_back(step("+proj=push +v_2"));
  inner_steps.push_back(step("+inv +proj=merc +ellps=GRS80"));
  inner_steps.push_back(step("+proj=pop +v_3"));
  engine::Pj inner;
  inner.operation = std::make_unique<engine::Pipeline>(std::move(inner_steps));
  inner.bypass_prepare_finalize = true;
  std::vector<engine::Pj> outer_steps;
  outer_steps.push_back(step("+proj=push +v_3"));
  outer_steps.push_back(step("+proj=affine +yoff=0.5 +zoff=-3"));
  outer_steps.push_back(std::move(inner));
  outer_steps.push_back(step("+proj=pop +v_2 +v_3"));
  engine::Pj outer;
  outer.operation = std::make_unique<engine::Pipeline>(std::move(outer_steps));
  outer.bypass_prepare_finalize = true;
  const std::vector<Coord4> points = mixed_points(300);
  EXPECT_GT(expect_roads_agree(outer, points, false, "nested forward"), 0u);
  expect_roads_agree(outer, points, true, "nested inverse");
}

}  // namespace
}  // namespace meridra::transformations
