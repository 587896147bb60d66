// "deformation": moves earth-centred cartesian coordinates along a velocity field. One GeoTIFF grid
// indexed by geodetic latitude and longitude holds east, north and up velocities in mm/year; the
// displacement is velocity times a time span, fixed by the parameters or taken from each coordinate's
// time. The inverse removes the displacement by fixed-point iteration.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/core/coord_operation.hpp"
#include "engine/core/ellipsoid.hpp"
#include "grids/grid_model.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct Deformation final : engine::CoordOperation {
  grids::GridSet grid;
  engine::Ellipsoid ell;
  std::size_t sample_e = 0, sample_n = 1, sample_u = 2;
  std::optional<double> fixed_dt;  // years, when the parameters fix the span
  std::optional<double> t_epoch;   // present exactly when fixed_dt is not

  std::string fmt() const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;

  // Cartesian velocity in metres per year at P; kind OutsideGrid outside the grid or next to a node without data.
  engine::OpResult<engine::Coord3> velocity_at(engine::Coord3 p) const;
  // The position Q with Q + span x velocity(Q) = P.
  engine::OpResult<engine::Coord3> invert(engine::Coord3 p, double span) const;

 private:
  engine::OpResult<double> span_of(double t) const;
};

SetupResult make_deformation(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
