// Pipeline: the operation of a compiled "+proj=pipeline" text, running its steps in order (reversed for
// the inverse), each over the whole block of points. Only "push" and "pop" steps keep values aside, and
// they keep them per point: on the point road in a fresh frame of the calling thread's CoordStack, on the
// batch road in a BlockStack for the block. A pipeline without such steps of its own needs neither:
// entering and leaving a frame would cost more than many a step.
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
  void fwd_block(CoordBlock& b) const override;
  void inv_block(CoordBlock& b) const override;
  // Whether the steps can run in reverse: every step that runs there (not "+omit_inv") and runs its
  // operation inverse (not inverted) has an inverse. A projection step rewritten into a pipeline around its
  // datum shift or axis order keeps its projection inside, and an inverted such step needs its inverse.
  bool has_inverse() const override;

 private:
  void run_fwd(CoordBlock& b) const;
  void run_inv(CoordBlock& b) const;
  // The whole block through `run`, inside a block stack frame when a step pushes or pops.
  template <class Run>
  void in_frames(CoordBlock& b, Run run) const;
  // One point through `step`, inside a stack frame when a step pushes or pops.
  template <class Step>
  OpResult<Coord4> run_point(Coord4 c, Step step) const;

  std::vector<Pj> steps_;
  bool needs_stack_frame_ = false;
};

}  // namespace meridra::engine
