// "axisswap": reorders the four components and may flip their signs (latitude-first to longitude-first,
// northing-first to easting-first, height to depth). The forward is exactly a signed permutation, which
// the step builder relies on when it probes a step's axis order.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct AxisSwap final : engine::CoordOperation {
  std::array<std::uint32_t, 4> axis{0, 1, 2, 3};  // output i comes from input axis[i]
  std::array<double, 4> sign{1.0, 1.0, 1.0, 1.0};

  std::string fmt() const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
};

// Exactly one of `order` (e.g. "2,1" or "-2,1,3") and `axis` (three letters of enwsud, e.g. "neu").
// Kind MissingParam when neither or both are given, kind IllegalArgValue for a malformed or inconsistent value.
SetupResult make_axis_swap(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
