// Pipeline: the operation of a compiled "+proj=pipeline" text, running its steps in order (reversed for
// the inverse) inside a fresh frame of the calling thread's CoordStack.
#pragma once

#include <vector>

#include "engine/pj.hpp"

namespace meridra::engine {

class Pipeline final : public CoordOperation {
 public:
  explicit Pipeline(std::vector<Pj> steps) : steps_(std::move(steps)) {}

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
  std::vector<Pj> steps_;
};

}  // namespace meridra::engine
