// Pipeline: the operation of a compiled "+proj=pipeline" text, running its steps in order (reversed for
// the inverse) inside a fresh frame of the calling thread's CoordStack. Only "push" and "pop" steps touch
// that stack, so a pipeline without such steps of its own skips the frame: entering and leaving it would
// cost more than many a step.
#pragma once

#include <vector>

#include "engine/core/pj.hpp"

namespace meridra::engine {

class Pipeline final : public CoordOperation {
 public:
  explicit Pipeline(std::vector<Pj> steps);

  const std::vector<Pj>& steps() const noexcept { return steps_; }

  std::string fmt() const override;
  OpResult<Coord2> fwd(Coord2 c) const override;
  OpResult<Coord2> inv(Coord2 c) const override;
  OpResult<Coord3> fwd3d(Coord3 c) const override;
  OpResult<Coord3> inv3d(Coord3 c) const override;
  OpResult<Coord4> fwd4d(Coord4 c) const override;
  OpResult<Coord4> inv4d(Coord4 c) const override;
  bool has_inverse() const override { return true; }

 private:
  OpResult<Coord4> run_fwd(Coord4 c) const;
  OpResult<Coord4> run_inv(Coord4 c) const;

  std::vector<Pj> steps_;
  bool needs_stack_frame_ = false;
};

}  // namespace meridra::engine
