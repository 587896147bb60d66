// "unitconvert": scales the horizontal components by one factor and the vertical by another, and moves
// the time component between modified Julian dates, decimal years, GPS weeks and yyyymmdd dates. Its
// unit kinds tell the engine whether the neighbouring steps see degrees or radians.
#pragma once

#include <optional>

#include "engine/core/coord_operation.hpp"
#include "transformations/conversions/time_scales.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct UnitConvert final : engine::CoordOperation {
  double xy_factor = 1.0;
  double z_factor = 1.0;
  std::optional<TimeUnit> t_in;
  std::optional<TimeUnit> t_out;

  std::string fmt() const override;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 c) const override;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 c) const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
};

// Reads xy_in, xy_out, z_in, z_out, t_in, t_out (all optional). Kind IllegalArgValue for an unknown unit that is not a
// usable number, a zero or non-finite factor, a linear unit against an angular one, an unknown time unit.
SetupResult make_unit_convert(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
