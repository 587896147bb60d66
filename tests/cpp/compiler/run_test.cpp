/*
 * Drives small hand-written operations with easily predicted results through the layers that run a
 * compiled step, so a wrong result points at the layer and not at projection maths. Helpers wrap
 * an operation in a Pj with chosen unit kinds; apply_fwd and apply_inv then pass a coordinate
 * through the frame, the operation and the frame on the other side. Pipeline tests switch that
 * framing off, so steps hand raw values to each other. Further tests cover the base-class
 * defaults, the scale factors and the optimiser that drops axis swaps cancelling each other.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "compiler/compile.hpp"
#include "engine/core/file_provider.hpp"
#include "engine/core/pj.hpp"
#include "compiler/pipeline.hpp"
#include "compiler/pipeline_opt.hpp"
#include "compiler/scale_factors.hpp"

namespace meridra::engine {
namespace {

// Positive infinity is the marker for a point without a result: it comes back in all four
// components of a successful result, not as an error.
constexpr double kInf = HUGE_VAL;

// Returns its input, optionally with a fixed x, and remembers nothing: the tests read what reached it
// from the result.
class Identity final : public CoordOperation {
 public:
  std::string fmt() const override { return "Identity"; }
  OpResult<Coord4> fwd4d(Coord4 c) const override { return c; }
  OpResult<Coord4> inv4d(Coord4 c) const override { return c; }
};

// Ignores the incoming x in both directions, so a test can place an exact longitude or a NaN on
// the output side without passing the input checks first.
class SetX final : public CoordOperation {
 public:
  explicit SetX(double x) : x_(x) {}
  std::string fmt() const override { return "SetX"; }
  OpResult<Coord4> fwd4d(Coord4 c) const override { return Coord4{x_, c.y, c.z, c.t}; }
  OpResult<Coord4> inv4d(Coord4 c) const override { return Coord4{x_, c.y, c.z, c.t}; }

 private:
  double x_;
};

// Adds 1 to x and 10 to z forward; subtracts them inverse.
class Shift final : public CoordOperation {
 public:
  std::string fmt() const override { return "Shift"; }
  OpResult<Coord4> fwd4d(Coord4 c) const override { return Coord4{c.x + 1, c.y, c.z + 10, c.t}; }
  OpResult<Coord4> inv4d(Coord4 c) const override { return Coord4{c.x - 1, c.y, c.z - 10, c.t}; }
};

// The distinctive kind OutsideGrid lets a test tell whether this step was reached and whether its
// error came through unchanged.
class Fail final : public CoordOperation {
 public:
  std::string fmt() const override { return "Fail"; }
  OpResult<Coord4> fwd4d(Coord4) const override { return common::Err{OpError(OpErrorKind::OutsideGrid)}; }
};

// Overrides just the 2-D forward call, so 4-D and inverse calls on it exercise the base class.
class ForwardOnly final : public CoordOperation {
 public:
  std::string fmt() const override { return "ForwardOnly"; }
  OpResult<Coord2> fwd(Coord2 c) const override { return Coord2{2 * c.x, 3 * c.y}; }
  bool has_inverse() const override { return false; }
};

// Permutes and negates components by a fixed table (like an axis swap).
class Permute final : public CoordOperation {
 public:
  explicit Permute(AxisOrder o) : o_(o) {}
  std::string fmt() const override { return "Permute"; }
  OpResult<Coord4> fwd4d(Coord4 c) const override {
    const double in[4] = {c.x, c.y, c.z, c.t};
    double out[4];
    // Each entry is a 1-based source index whose sign negates the value: order {-2, 1, 4, 3} turns
    // (1, 2, 3, 4) into (-2, 1, 4, 3). Entries must have a magnitude of 1 to 4, since 0 would
    // index before the array.
    for (int i = 0; i < 4; ++i) out[i] = (o_[i] < 0 ? -1 : 1) * in[std::abs(o_[i]) - 1];
    return Coord4{out[0], out[1], out[2], out[3]};
  }

 private:
  AxisOrder o_;
};

// Answers with the same coordinate whatever it is given, which lets a test show the axis probe
// results that no permutation could produce.
class Fixed final : public CoordOperation {
 public:
  explicit Fixed(Coord4 c) : c_(c) {}
  std::string fmt() const override { return "Fixed"; }
  OpResult<Coord4> fwd4d(Coord4) const override { return c_; }

 private:
  Coord4 c_;
};

// Takes ownership of the operation. Apart from the GRS80 ellipsoid and the two unit kinds, the Pj
// keeps its defaults, so tests set just the fields they examine.
Pj step(std::unique_ptr<CoordOperation> op, IoUnits left, IoUnits right) {
  Pj pj;
  pj.operation = std::move(op);
  pj.ellipsoid = *Ellipsoid::named("GRS80");
  pj.left = left;
  pj.right = right;
  return pj;
}

Pj geographic(std::unique_ptr<CoordOperation> op) { return step(std::move(op), IoUnits::Radians, IoUnits::Whatever); }

TEST(CoordOperation, Defaults) {
  ForwardOnly f;
  Coord4 r = *f.fwd4d(Coord4{1, 2, 3, 4});
  // The default 4-D call feeds x and y to the 2-D one and carries z and t through: 1 and 2 become
  // 2 and 6, while 3 and 4 stay.
  EXPECT_EQ(r, (Coord4{2, 6, 3, 4}));
  EXPECT_EQ(f.inv4d(Coord4{}).error().fmt(), "no inverse operation");
  EXPECT_FALSE(f.has_inverse());
  Identity only4d;
  // The fallback does not work the other way: an operation with just 4-D methods refuses a 2-D
  // call.
  EXPECT_EQ(only4d.fwd(Coord2{1, 2}).error().kind(), OpErrorKind::InvalidOp);
  EXPECT_TRUE(only4d.has_inverse());
  FileMap files;
  EXPECT_FALSE(files.get("anything").has_value());
  files.add("g.gtx", FileBytes{1, 2});
  EXPECT_EQ(files.get("g.gtx"), (FileBytes{1, 2}));
  EXPECT_FALSE(files.get("G.gtx").has_value());
}

TEST(Frames, ForwardRangeClampAndLongitudes) {
  Pj pj = geographic(std::make_unique<Identity>());
  // Rounding just past the pole is pulled back to exactly a quarter turn, while an excess of 1e-11
  // is already an error.
  EXPECT_EQ(pj.apply_fwd(Coord4{0, M_PI / 2 + 1e-13, 0, 0})->y, M_PI / 2);
  EXPECT_EQ(pj.apply_fwd(Coord4{0, M_PI / 2 + 1e-11, 0, 0}).error().kind(), OpErrorKind::InvalidCoord);
  EXPECT_EQ(pj.apply_fwd(Coord4{10.5, 0, 0, 0}).error().kind(), OpErrorKind::InvalidCoord);
  EXPECT_NEAR(pj.apply_fwd(Coord4{3.5, 0, 0, 0})->x, 3.5 - 2 * M_PI, 1e-15);
  pj.over = true;
  EXPECT_EQ(pj.apply_fwd(Coord4{3.5, 0, 0, 0})->x, 3.5);
  // The over flag turns off wrapping, not the range check, so 10.5 radians is still refused.
  EXPECT_EQ(pj.apply_fwd(Coord4{10.5, 0, 0, 0}).error().kind(), OpErrorKind::InvalidCoord);

  // Output longitudes on a geographic right side are wrapped, about a centre when one is set.
  Pj out = step(std::make_unique<SetX>(3.2), IoUnits::Whatever, IoUnits::Radians);
  EXPECT_NEAR(out.apply_fwd(Coord4{})->x, 3.2 - 2 * M_PI, 1e-15);
  out.lon_wrap_center = M_PI;
  // Wrapping about pi covers 0 to 2 pi, so 3.2 stays, where the default range around zero turned
  // it into about -3.083.
  EXPECT_NEAR(out.apply_fwd(Coord4{})->x, 3.2, 1e-15);
  out.lon_wrap_center.reset();
  out.over = true;
  EXPECT_EQ(out.apply_fwd(Coord4{})->x, 3.2);

  // Plus infinity short-cuts both frames; NaN reaches the operation.
  for (Coord4 c : {Coord4{kInf, 0, 0, 0}, Coord4{0, 0, kInf, 0}}) {
    // One infinite component is enough, even the height, and the range check does not turn an
    // infinite longitude into an error.
    EXPECT_EQ(*pj.apply_fwd(c), (Coord4{kInf, kInf, kInf, kInf}));
    EXPECT_EQ(*pj.apply_inv(c), (Coord4{kInf, kInf, kInf, kInf}));
  }
  EXPECT_TRUE(std::isnan(pj.apply_fwd(Coord4{0, NAN, 0, 0})->y));
}

TEST(Frames, ClassicOffsetsUnitsAndPrimeMeridian) {
  Pj pj = step(std::make_unique<Identity>(), IoUnits::Radians, IoUnits::Classic);
  pj.x0 = 100;
  pj.y0 = 200;
  pj.z0 = 5;
  pj.to_meter = 2;
  pj.fr_meter = 0.5;
  pj.lam0 = 0.1;
  pj.from_greenwich = 0.05;
  Coord4 r = *pj.apply_fwd(Coord4{0.25, 0.5, 1, 7});
  // The longitude loses the prime meridian and the central meridian, 0.25 - 0.05 - 0.1 = 0.1
  // radians, and is scaled by the semi-major axis. The false easting is added in metres before
  // fr_meter converts the sum.
  EXPECT_NEAR(r.x, 0.5 * (100 + pj.ellipsoid.a * 0.1), 1e-6);
  EXPECT_NEAR(r.y, 0.5 * (200 + pj.ellipsoid.a * 0.5), 1e-6);
  // The height only gains z0, 1 + 5; the horizontal unit factor does not touch it.
  EXPECT_EQ(r.z, 6);
  EXPECT_EQ(r.t, 7);
  Coord4 back = *pj.apply_inv(r);
  EXPECT_NEAR(back.x, 0.25, 1e-15);
  EXPECT_NEAR(back.y, 0.5, 1e-15);
  EXPECT_EQ(back.z, 1);
  // Inverted: forward runs the inverse frame.
  pj.inverted = true;
  EXPECT_NEAR(pj.apply_fwd(r)->x, 0.25, 1e-15);

  Pj geoc = geographic(std::make_unique<Identity>());
  geoc.geoc = true;
  double phi = 0.7;
  double reduced = geoc.apply_fwd(Coord4{0, phi, 0, 0})->y;
  // With geoc set, the input latitude is geocentric and the operation receives the geodetic one,
  // here about 0.7033 for 0.7. The inverse frame converts back.
  EXPECT_NEAR(reduced, std::atan(std::tan(phi) / (1 - geoc.ellipsoid.es)), 1e-15);
  EXPECT_NEAR(geoc.apply_inv(Coord4{0, reduced, 0, 0})->y, phi, 1e-15);
}

TEST(ApplyOperation, Directions) {
  Pj pj = step(std::make_unique<Shift>(), IoUnits::Whatever, IoUnits::Whatever);
  Coord4 c{1, 2, 3, 4};
  // Shift would change x if it ran, so an unchanged coordinate shows that the identity direction
  // skips the operation.
  EXPECT_EQ(*apply_operation(pj, Direction::Identity, c), c);
  EXPECT_EQ(apply_operation(pj, Direction::Forward, c)->x, 2);
  EXPECT_EQ(apply_operation(pj, Direction::Inverse, c)->x, 0);
}

std::vector<Pj> steps_of(std::vector<std::unique_ptr<CoordOperation>> ops) {
  std::vector<Pj> steps;
  for (auto& op : ops) {
    Pj s = step(std::move(op), IoUnits::Whatever, IoUnits::Whatever);
    // Without the bypass, the frame of each step would process the values between steps; with it,
    // the expected sums come from the operations alone.
    s.bypass_prepare_finalize = true;
    steps.push_back(std::move(s));
  }
  return steps;
}

TEST(Pipeline, RunsStepsStopsOnErrorsAndNonFiniteValues) {
  std::vector<std::unique_ptr<CoordOperation>> ops;
  ops.push_back(std::make_unique<Shift>());
  ops.push_back(std::make_unique<Shift>());
  std::vector<Pj> steps = steps_of(std::move(ops));
  steps[1].omit_inv = true;
  Pipeline p(std::move(steps));
  // Forward runs both shifts: x gains 2 and z gains 20. Inverse undoes just the first, leaving x
  // at 1 and z at 10.
  EXPECT_EQ(*p.fwd4d(Coord4{0, 0, 0, 9}), (Coord4{2, 0, 20, 9}));
  EXPECT_EQ(*p.inv4d(Coord4{2, 0, 20, 9}), (Coord4{1, 0, 10, 9}));  // the second step is skipped inverse
  // The caller's height goes through and the transformed height comes back.
  EXPECT_EQ(*p.fwd3d(Coord3{0, 0, 5}), (Coord3{2, 0, 25}));
  EXPECT_EQ(*p.inv3d(Coord3{2, 0, 25}), (Coord3{1, 0, 15}));
  EXPECT_EQ(*p.fwd(Coord2{0, 0}), (Coord2{2, 0}));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(p.fmt().rfind("Pipeline { steps: [", 0), 0u);

  std::vector<std::unique_ptr<CoordOperation>> nan_ops;
  nan_ops.push_back(std::make_unique<SetX>(NAN));
  nan_ops.push_back(std::make_unique<Fail>());
  Pipeline with_nan(steps_of(std::move(nan_ops)));
  // The NaN from the first step ends the run before Fail is reached; otherwise the result would be
  // an OutsideGrid error.
  EXPECT_EQ(*with_nan.fwd4d(Coord4{}), (Coord4{kInf, kInf, kInf, kInf}));

  std::vector<std::unique_ptr<CoordOperation>> fail_ops;
  fail_ops.push_back(std::make_unique<Fail>());
  fail_ops.push_back(std::make_unique<Shift>());
  Pipeline failing(steps_of(std::move(fail_ops)));
  EXPECT_EQ(failing.fwd4d(Coord4{}).error().kind(), OpErrorKind::OutsideGrid);

  // A non-finite value produced by the last step is returned as it is.
  std::vector<std::unique_ptr<CoordOperation>> last_ops;
  last_ops.push_back(std::make_unique<SetX>(NAN));
  Pipeline last(steps_of(std::move(last_ops)));
  EXPECT_TRUE(std::isnan(last.fwd4d(Coord4{})->x));
}

TEST(ScaleFactors, NumericAndAnalytic) {
  Identity id;
  auto at_pole = numeric_factors(id, 0.1, 1.57079, 0, 1);
  ASSERT_TRUE(at_pole.ok());
  // The requested latitude is closer to the pole than 1e-5 radians and is moved back to that
  // distance. For the identity map k is 1 / cos(latitude), so the product is 1 there; at the
  // unclamped latitude it would be about 1.58.
  EXPECT_NEAR(at_pole->k * std::cos(1.5707863267948965), 1, 1e-6);  // evaluated at the clamped latitude
  EXPECT_EQ(numeric_factors(id, 0, M_PI / 2 + 1e-11, 0, 1).error().kind(), OpErrorKind::InvalidCoord);
  auto eq = numeric_factors(id, 0, 0, 0, 1);
  EXPECT_NEAR(eq->h, 1, 1e-9);
  EXPECT_NEAR(eq->k, 1, 1e-9);
  EXPECT_NEAR(eq->s, 1, 1e-9);
  EXPECT_NEAR(eq->omega, 0, 1e-6);
  AnalyticFactors a = factors_from_partials(1, 0, 0, 1, 0, 1, 0);
  EXPECT_EQ(a.h, 1);
  EXPECT_EQ(a.k, 1);
  EXPECT_EQ(a.s, 1);
  EXPECT_EQ(a.omega, 0);
  EXPECT_EQ(a.conv, 0);
}

Pj swap_step(AxisOrder order, bool inverted = false) {
  Pj s = step(std::make_unique<Permute>(order), IoUnits::Whatever, IoUnits::Whatever);
  s.op_name = "axisswap";
  // The order is probed from the operation itself, as run forward. An inverted step keeps that
  // forward order, and the flag alone tells the optimiser to use its inverse.
  s.axisswap_order = probe_axisswap_order(*s.operation);
  s.inverted = inverted;
  return s;
}

TEST(Optimiser, ProbeAndCancellingPairs) {
  EXPECT_EQ(probe_axisswap_order(Permute({2, 1, 3, 4})), (AxisOrder{2, 1, 3, 4}));
  EXPECT_EQ(probe_axisswap_order(Permute({-2, 1, 4, 3})), (AxisOrder{-2, 1, 4, 3}));
  // A repeated component or a zero cannot come from permuting distinct non-zero values, and a
  // failing operation yields no order instead of an error.
  EXPECT_FALSE(probe_axisswap_order(Fixed(Coord4{3, 2, 4, 8})).has_value());
  EXPECT_FALSE(probe_axisswap_order(Fixed(Coord4{1, 1, 4, 8})).has_value());
  EXPECT_FALSE(probe_axisswap_order(Fixed(Coord4{1, 2, 0, 8})).has_value());
  EXPECT_FALSE(probe_axisswap_order(Fail()).has_value());
  // The order sends y, -z, x to the first three places, so x is recovered from place 3, y from
  // place 1 and z from place 2 negated.
  EXPECT_EQ(inverse_axis_order({2, -3, 1, 4}), (AxisOrder{3, 1, -2, 4}));

  // Consumes the steps; the tests clear the moved-from vector before filling it again.
  auto sizes = [](std::vector<Pj> steps) { return optimize_pipeline(std::move(steps)).size(); };
  std::vector<Pj> v;
  v.push_back(swap_step({2, 1, 3, 4}));
  v.push_back(swap_step({2, 1, 3, 4}));
  EXPECT_EQ(sizes(std::move(v)), 0u);
  v.clear();
  v.push_back(swap_step({2, 1, 3, 4}));
  v.push_back(swap_step({-2, 1, 3, 4}));
  // Together these turn (x, y) into (-x, y), which is not the identity, so both must stay.
  EXPECT_EQ(sizes(std::move(v)), 2u);
  v.clear();
  v.push_back(swap_step({2, -3, 1, 4}));
  v.push_back(swap_step({2, -3, 1, 4}, true));
  EXPECT_EQ(sizes(std::move(v)), 0u);
  v.clear();
  v.push_back(swap_step({2, -3, 1, 4}));
  v.push_back(swap_step({2, -3, 1, 4}, true));
  v.back().omit_fwd = true;
  // Forward, only the first swap runs, so dropping the pair would change the forward result.
  EXPECT_EQ(sizes(std::move(v)), 2u);
  // A B B' A': only the inner pair goes.
  v.clear();
  v.push_back(swap_step({3, 1, 2, 4}));
  v.push_back(swap_step({2, 1, 3, 4}));
  v.push_back(swap_step({2, 1, 3, 4}));
  v.push_back(swap_step({3, 1, 2, 4}, true));
  std::vector<Pj> left = optimize_pipeline(std::move(v));
  // The outer steps become neighbours that undo each other, yet they stay; an optimiser that
  // repeated until nothing changed would fail here.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(*left[0].axisswap_order, (AxisOrder{3, 1, 2, 4}));
  // Steps that never run disappear; a step with only one omit flag stays.
  v.clear();
  v.push_back(swap_step({2, 1, 3, 4}));
  v.back().omit_fwd = v.back().omit_inv = true;
  v.push_back(swap_step({1, 2, 3, 4}));
  v.back().omit_fwd = true;
  // The survivor has the identity order, so a lone swap that moves nothing is kept too.
  EXPECT_EQ(sizes(std::move(v)), 1u);
}

}  // namespace
}  // namespace meridra::engine
