// "xyzgridshift": shifts earth-centred cartesian coordinates by X, Y, Z offsets from one GeoTIFF grid
// indexed by geodetic latitude and longitude. The grid is referenced to the input side of the forward
// direction (sampled once forward, iterated inverse) or to its output side (the other way round).
#pragma once

#include "engine/core/coord_operation.hpp"
#include "engine/core/ellipsoid.hpp"
#include "grids/grid_model.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct XyzGridShift final : engine::CoordOperation {
  grids::GridSet grid;  // bands 0, 1, 2: X, Y, Z offsets
  engine::Ellipsoid ell;
  bool grid_ref_is_input = true;
  double multiplier = 1.0;

  std::string fmt() const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  // The 2-D slots keep the interface's refusal; the 4-D slots run the 3-D ones and keep t.

  // The offsets at the geodetic position of P; kind OutsideGrid outside the grid or on a node without data.
  engine::OpResult<engine::Coord3> shift_at(engine::Coord3 p) const;

 private:
  engine::OpResult<engine::Coord3> iterate(engine::Coord3 p, double sign) const;
};

SetupResult make_xyzgridshift(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
