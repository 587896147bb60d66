// "vgridshift": adds (or, with the default multiplier -1, subtracts) a height offset sampled from vertical
// grids: GTX files and GeoTIFF geoid or height-offset grids, which may be mixed in one list.
#pragma once

#include <vector>

#include "engine/core/coord_operation.hpp"
#include "grids/grid_model.hpp"
#include "transformations/setup.hpp"
#include "transformations/transformations/grid_time_window.hpp"

namespace meridra::transformations {

struct VGridShift final : engine::CoordOperation {
  std::vector<grids::GridSet> grids;  // one band each
  double multiplier = -1.0;
  TimeWindow window;

  std::string fmt() const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  // The 2-D and 3-D slots keep the interface's refusal (kind InvalidOp forward, NoInverseOp inverse): the time is
  // needed.

  // The first grid set's value at (lat, lon) in degrees times the multiplier; kind OutsideGrid when none has one.
  engine::OpResult<double> offset_at(double lat, double lon) const;
};

// Kind MissingParam without grids; the grid list's or readers' errors.
SetupResult make_vgridshift(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
