#include "transformations/transformations/cartesian_grid.hpp"

#include "grids/geotiff/geotiff.hpp"
#include "transformations/conversions/geocentric.hpp"
#include "transformations/transformations/grid_loading.hpp"

namespace meridra::transformations {

engine::OpResult<CartesianGrid> load_cartesian_grid(const engine::TransformationContext& ctx, bool with_metadata) {
  const std::string name = ctx.params.get_str("grids").value_or("");
  MERIDRA_TRY(const engine::FileBytes bytes, read_grid_bytes(&ctx.files, name));
  CartesianGrid out;
  MERIDRA_TRY(out.grid, grids::read_geotiff(bytes, name));
  if (with_metadata) {
    MERIDRA_TRY(out.metadata, grids::read_geotiff_metadata(bytes));
  }
  return out;
}

engine::OpResult<GeodeticSample> sample_at_cartesian(const grids::GridSet& grid, const engine::Ellipsoid& ell,
                                                     engine::Coord3 p) {
  const engine::Coord3 g = cartesian_to_geodetic(p.x, p.y, p.z, ell);
  auto v = grid.sample(g.y * kRadToDeg, g.x * kRadToDeg);
  if (!v) return common::Err{engine::OpError{engine::OpErrorKind::OutsideGrid}};
  return GeodeticSample{g.x, g.y, std::move(*v)};
}

}  // namespace meridra::transformations
