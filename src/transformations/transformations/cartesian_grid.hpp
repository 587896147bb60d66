// Shared by the cartesian grid operations (xyzgridshift, deformation): loading their single GeoTIFF grid
// and sampling it at the geodetic position of an earth-centred cartesian point.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/op_error.hpp"
#include "grids/geotiff/metadata.hpp"
#include "grids/grid_model.hpp"

namespace meridra::transformations {

struct CartesianGrid {
  grids::GridSet grid;
  std::optional<std::vector<grids::GdalMetadataItem>> metadata;
};

// The first image of the GeoTIFF named by the whole `grids` value (no list, no "@" rule), and, when
// asked, the file's GDAL metadata.
engine::OpResult<CartesianGrid> load_cartesian_grid(const engine::TransformationContext& ctx, bool with_metadata);

struct GeodeticSample {
  double lam = 0, phi = 0;  // radians
  std::vector<double> values;
};

// Bilinear values at the geodetic position of P; kind OutsideGrid outside the grid or next to a node without data.
engine::OpResult<GeodeticSample> sample_at_cartesian(const grids::GridSet& grid, const engine::Ellipsoid& ell,
                                                     engine::Coord3 p);

}  // namespace meridra::transformations
