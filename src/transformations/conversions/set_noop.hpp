// "set" replaces chosen components by constants; "noop" returns the coordinate unchanged. Both do the
// same in either direction.
#pragma once

#include <array>
#include <optional>

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct Set final : engine::CoordOperation {
  std::array<std::optional<double>, 4> v;  // v_1 .. v_4; none keeps the input component
  std::string fmt() const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override { return fwd4d(c); }
};

struct Noop final : engine::CoordOperation {
  std::string fmt() const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override { return c; }
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override { return c; }
};

// Never fail; units Whatever on both sides.
SetupResult make_set(const engine::TransformationContext& ctx);
SetupResult make_noop(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
