// "defmodel": a time-dependent deformation model read from a master file (JSON) and its component grids.
// A point (longitude, latitude radians; height; decimal-year time) moves by the sum of the components'
// displacements at that time; the inverse is a fixed-point iteration. Immutable once built: any number of
// threads may evaluate one model.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"
#include "transformations/transformations/defmodel_types.hpp"

namespace meridra::transformations {

struct Defmodel final : engine::CoordOperation {
  double a = 0;
  double b = 0;
  double es = 0;
  bool is_unit_degree = false;  // horizontal offsets in degrees, else metres
  bool is_addition = true;      // metre offsets added on the ellipsoid, else through geocentric space
  Extent extent;
  double time_first = 0;
  double time_last = 0;
  std::vector<Comp> components;

  std::string fmt() const override;
  // Kind MissingTime for a non-finite time, kind CoordTransfmGeneric when the model has no value at the point and time.
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
};

// The moved point, or none: outside the model's extent or time extent, a component grid without the
// bands or size its type needs, or a node without data next to the point. The inverse flag lets a point
// up to 0.1 degree outside the extent be evaluated at its edge.
std::optional<engine::Coord3> defmodel_eval(const Defmodel& m, double lon, double lat, double z, double t,
                                            bool inverse) noexcept;

}  // namespace meridra::transformations
