// "push" and "pop": save chosen coordinate components at one pipeline step and restore them at a later
// one (for example to keep a height across a horizontal datum shift). Point by point they use the
// calling thread's CoordStack; a block run by a pipeline keeps them in the block's BlockStack, each
// point's values its own, so that both roads give the same values.
#pragma once

#include "engine/core/coord_operation.hpp"
#include "engine/core/coord_stack.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct PushOp final : engine::CoordOperation {
  engine::ComponentFlags which{};
  std::string fmt() const override;
  bool uses_coord_stack() const override { return true; }
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  void fwd_block(engine::CoordBlock& b) const override;
  void inv_block(engine::CoordBlock& b) const override;
};

struct PopOp final : engine::CoordOperation {
  engine::ComponentFlags which{};
  std::string fmt() const override;
  bool uses_coord_stack() const override { return true; }
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  void fwd_block(engine::CoordBlock& b) const override;
  void inv_block(engine::CoordBlock& b) const override;
};

// Components selected by the keys v_1 .. v_4 (presence alone counts); all four when none is given.
// Never fail; units Whatever on both sides.
SetupResult make_push(const engine::TransformationContext& ctx);
SetupResult make_pop(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
