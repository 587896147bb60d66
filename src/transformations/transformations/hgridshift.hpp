// "hgridshift": adds latitude and longitude offsets sampled from horizontal shift grids (NTv2 files, or
// GeoTIFF horizontal-offset grids read through their band plan). The inverse finds the source position by
// fixed-point iteration in the grid set that covers the input point.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/coord_operation.hpp"
#include "grids/grid_model.hpp"
#include "transformations/setup.hpp"
#include "transformations/transformations/grid_loading.hpp"
#include "transformations/transformations/grid_time_window.hpp"

namespace meridra::transformations {

struct HGridShift final : engine::CoordOperation {
  std::vector<grids::GridSet> grids;
  std::optional<HShiftPlan> hplan;  // absent for NTv2: band 0 latitude, band 1 longitude, arc-seconds, east
  TimeWindow window;

  std::string fmt() const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  // The 2-D and 3-D slots keep the interface's refusal (kind InvalidOp forward, NoInverseOp inverse): the time is
  // needed.

  // (longitude, latitude) offsets in radians of a sampled value list.
  engine::Coord2 shift_of(const std::vector<double>& v) const noexcept;
};

// Kind MissingParam without grids; the grid list's or reader's error; kind FileNotFoundOrInvalid for an NTv2 file
// without subgrids or with fewer than two bands; kind NotSupported when the first GeoTIFF grid set has no horizontal
// plan, naming the file and why (horizontal_plan_refusal).
SetupResult make_hgridshift(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
