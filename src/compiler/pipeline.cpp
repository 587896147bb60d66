#include "compiler/pipeline.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/core/block_stack.hpp"
#include "engine/core/coord_stack.hpp"

namespace meridra::engine {

namespace {

constexpr Coord4 kAllInfinite{HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};

}  // namespace

Pipeline::Pipeline(std::vector<Pj> steps) : steps_(std::move(steps)) {
  // A nested pipeline needs no frame from its parent: it enters its own when it holds a push or a pop, and
  // what it pushes never outlives that frame. So a pipeline does not answer uses_coord_stack itself.
  for (const Pj& step : steps_) {
    if (step.operation && step.operation->uses_coord_stack()) needs_stack_frame_ = true;
  }
}

std::string Pipeline::fmt() const {
  std::string text = "Pipeline { steps: [";
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    if (i) text += ", ";
    text += steps_[i].op_name.empty() ? std::string("Pipeline") : steps_[i].op_name;
    text += ": ";
    text += steps_[i].operation->fmt();
  }
  return text + "] }";
}

namespace {

// Bit 63 of (bits & exponent) + 2^52 is set exactly when the exponent field is all ones: an infinity or
// a NaN. One integer sum per value, without a branch, tells whether a block holds any.
inline std::uint64_t non_finite_bit(double v) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000, kUnit = 0x0010000000000000;
  return (std::bit_cast<std::uint64_t>(v) & kExponent) + kUnit;
}

// A value that is no longer finite ends the run as "no result", not as an error.
[[gnu::always_inline]] inline void finish_non_finite(CoordBlock& b) {
  const double* x = b.x;
  const double* y = b.y;
  const double* z = b.z;
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < b.n; ++i) any |= non_finite_bit(x[i]) | non_finite_bit(y[i]) | non_finite_bit(z[i]);
  if ((any >> 63) == 0) return;
  for (std::size_t i = 0; i < b.n; ++i) {
    if (b.active(i) && !(std::isfinite(b.x[i]) && std::isfinite(b.y[i]) && std::isfinite(b.z[i]))) {
      b.set(i, kAllInfinite);
      b.state[i] = PointState::Finished;
    }
  }
}

}  // namespace

void Pipeline::run_fwd(CoordBlock& b) const {
  for (const Pj& step : steps_) {
    finish_non_finite(b);
    if (step.omit_fwd) continue;
    step.apply_fwd_block(b);
  }
}

void Pipeline::run_inv(CoordBlock& b) const {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    finish_non_finite(b);
    if (it->omit_inv) continue;
    it->apply_inv_block(b);
  }
}

bool Pipeline::has_inverse() const {
  return std::all_of(steps_.begin(), steps_.end(),
                     [](const Pj& s) { return s.omit_inv || s.inverted || s.operation->has_inverse(); });
}

template <class Run>
void Pipeline::in_frames(CoordBlock& b, Run run) const {
  if (!needs_stack_frame_) return run(b);
  // What a push saves belongs to its own point: the block runs with stacks of its own for each point.
  BlockStackFrame frame(b);
  run(b);
}

void Pipeline::fwd_block(CoordBlock& b) const {
  in_frames(b, [this](CoordBlock& block) { run_fwd(block); });
}

void Pipeline::inv_block(CoordBlock& b) const {
  in_frames(b, [this](CoordBlock& block) { run_inv(block); });
}

// The point road: the steps of the loops above for one point, each step on its own point road.
namespace {

bool finite3(const Coord4& c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }

}  // namespace

template <class Step>
OpResult<Coord4> Pipeline::run_point(Coord4 c, Step step) const {
  std::optional<CoordStackFrame> frame;
  if (needs_stack_frame_) frame.emplace();
  return step(c);
}

OpResult<Coord4> Pipeline::fwd4d(Coord4 c) const {
  return run_point(c, [this](Coord4 p) -> OpResult<Coord4> {
    for (const Pj& step : steps_) {
      if (!finite3(p)) return kAllInfinite;
      if (step.omit_fwd) continue;
      MERIDRA_TRY(p, step.apply_fwd(p));
    }
    return p;
  });
}

OpResult<Coord4> Pipeline::inv4d(Coord4 c) const {
  return run_point(c, [this](Coord4 p) -> OpResult<Coord4> {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
      if (!finite3(p)) return kAllInfinite;
      if (it->omit_inv) continue;
      MERIDRA_TRY(p, it->apply_inv(p));
    }
    return p;
  });
}

OpResult<Coord2> Pipeline::fwd(Coord2 c) const {
  MERIDRA_TRY(Coord4 r, fwd4d(Coord4{c.x, c.y, 0, 0}));
  return Coord2{r.x, r.y};
}

OpResult<Coord2> Pipeline::inv(Coord2 c) const {
  MERIDRA_TRY(Coord4 r, inv4d(Coord4{c.x, c.y, 0, 0}));
  return Coord2{r.x, r.y};
}

// The caller's height goes through the steps and the transformed height comes back (a pipeline that
// changes heights must not silently return the input z).
OpResult<Coord3> Pipeline::fwd3d(Coord3 c) const {
  MERIDRA_TRY(Coord4 r, fwd4d(Coord4{c.x, c.y, c.z, 0}));
  return Coord3{r.x, r.y, r.z};
}

OpResult<Coord3> Pipeline::inv3d(Coord3 c) const {
  MERIDRA_TRY(Coord4 r, inv4d(Coord4{c.x, c.y, c.z, 0}));
  return Coord3{r.x, r.y, r.z};
}

}  // namespace meridra::engine
