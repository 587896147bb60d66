#include "grids/vertical_grid.hpp"

#include "grids/grid_file_error.hpp"
#include "grids/gtx.hpp"
#include "grids/ngs_bin.hpp"
#include "grids/ntv2.hpp"

namespace meridra::grids {

engine::OpResult<GridSet> read_vertical_grid(std::span<const std::uint8_t> bytes, const std::string& path) {
  auto ngs = ngs_bin_header(bytes);
  if (ngs.ok()) return read_ngs_bin(bytes, path);
  const std::optional<std::string> gtx = gtx_misfit(bytes);
  if (!gtx) return read_gtx(bytes, path);
  // AUSGeoid's separations come as NTv2 files, whose first record names itself.
  if (begins_like_ntv2(bytes)) {
    return common::Err{grid_file_error(path, "is in the NTv2 layout, which is not read as a grid of heights (GeoTIFF, "
                                             "GTX or NGS binary)")};
  }
  return common::Err{grid_file_error(path, "is no grid of heights that can be read (GeoTIFF, GTX or NGS binary): "
                                           "it has no TIFF signature; as GTX, " + *gtx +
                                           "; as NGS binary, " + ngs.error())};
}

}  // namespace meridra::grids
