#include "engine/pipeline.hpp"

#include <cmath>

#include "engine/core/coord_stack.hpp"

namespace meridra::engine {

namespace {

bool finite_xyz(const Coord4& c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }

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

OpResult<Coord4> Pipeline::run_fwd(Coord4 c) const {
  for (const Pj& step : steps_) {
    // A value that is no longer finite ends the run as "no result", not as an error.
    if (!finite_xyz(c)) return kAllInfinite;
    if (step.omit_fwd) continue;
    OpResult<Coord4> r = step.apply_fwd(c);
    if (!r.ok()) return r;
    c = *r;
  }
  return c;
}

OpResult<Coord4> Pipeline::run_inv(Coord4 c) const {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    if (!finite_xyz(c)) return kAllInfinite;
    if (it->omit_inv) continue;
    OpResult<Coord4> r = it->apply_inv(c);
    if (!r.ok()) return r;
    c = *r;
  }
  return c;
}

OpResult<Coord4> Pipeline::fwd4d(Coord4 c) const {
  if (!needs_stack_frame_) return run_fwd(c);
  CoordStackFrame frame;
  return run_fwd(c);
}

OpResult<Coord4> Pipeline::inv4d(Coord4 c) const {
  if (!needs_stack_frame_) return run_inv(c);
  CoordStackFrame frame;
  return run_inv(c);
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
