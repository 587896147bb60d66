// The pipeline optimiser: drops steps that never run and neighbouring axis swaps that undo each other.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/pj.hpp"

namespace meridra::engine {

// The axis order an operation applies, read from its forward result for the probe (1, 2, 4, 8).
std::optional<AxisOrder> probe_axisswap_order(const CoordOperation& op);

// The order that undoes `o`.
AxisOrder inverse_axis_order(const AxisOrder& o) noexcept;

// Never fails and never reorders.
std::vector<Pj> optimize_pipeline(std::vector<Pj> steps);

}  // namespace meridra::engine
