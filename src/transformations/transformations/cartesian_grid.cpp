/*
 * Loads a single grid, with its metadata on request, and samples it for points given as x, y and
 * z. Sampling first converts the point to longitude and latitude, then reports a missing value as
 * OutsideGrid.
 */
#include "transformations/transformations/cartesian_grid.hpp"

#include "transformations/conversions/geocentric.hpp"
#include "transformations/transformations/grid_loading.hpp"

namespace meridra::transformations {

engine::OpResult<CartesianGrid> load_cartesian_grid(const engine::TransformationContext& ctx, bool with_metadata) {
  const std::string name = ctx.params.get_str("grids").value_or("");
  MERIDRA_TRY(const GridFile file, open_grid_file(&ctx.files, name));
  CartesianGrid out;
  if (with_metadata) {
    MERIDRA_TRY(FirstImage image, first_geotiff_image(file));
    out.grid = std::move(image.set);
    out.metadata = std::move(image.metadata);
  } else {
    MERIDRA_TRY(auto sets, grid_sets_of(file, grids::GridReading::GeoTiffFirst));
    // Relies on a successful read giving at least one set.
    out.grid = std::move(sets.front());
  }
  return out;
}

engine::OpResult<GeodeticSample> sample_at_cartesian(const grids::GridSet& grid, const engine::Ellipsoid& ell,
                                                     engine::Coord3 p) {
  const engine::Coord3 g = cartesian_to_geodetic(p.x, p.y, p.z, ell);
  // sample takes degrees with latitude first, while g holds longitude in x and latitude in y, in
  // radians.
  auto v = grid.sample(g.y * kRadToDeg, g.x * kRadToDeg);
  if (!v) return common::Err{engine::OpError{engine::OpErrorKind::OutsideGrid}};
  return GeodeticSample{g.x, g.y, std::move(*v)};
}

}  // namespace meridra::transformations
