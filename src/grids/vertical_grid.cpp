#include "grids/vertical_grid.hpp"

#include "grids/grid_file_error.hpp"
#include "grids/gtx.hpp"
#include "grids/ngs_bin.hpp"
#include "grids/ntv2.hpp"

namespace meridra::grids {

namespace {

// The layout the bytes that begin the file (`head`, of a file of `size` bytes) fit, or why they fit none.
enum class HeightLayout { NgsBin, Gtx };

common::Result<HeightLayout, engine::OpError> height_layout(std::span<const std::uint8_t> head, std::uint64_t size,
                                                            const std::string& path) {
  auto ngs = ngs_bin_header(head, size);
  if (ngs.ok()) return HeightLayout::NgsBin;
  const std::optional<std::string> gtx = gtx_misfit(head, size);
  if (!gtx) return HeightLayout::Gtx;
  // AUSGeoid's separations come as NTv2 files, whose first record names itself.
  if (begins_like_ntv2(head)) {
    return common::Err{grid_file_error(path, "is in the NTv2 layout, which is not read as a grid of heights (GeoTIFF, "
                                             "GTX or NGS binary)")};
  }
  return common::Err{grid_file_error(path, "is no grid of heights that can be read (GeoTIFF, GTX or NGS binary): "
                                           "it has no TIFF signature; as GTX, " + *gtx +
                                           "; as NGS binary, " + ngs.error())};
}

// Enough of the file to tell its layout: the NGS header, the longer of the two.
constexpr std::uint64_t kHeadBytes = 44;

}  // namespace

engine::OpResult<GridSet> read_vertical_grid(std::span<const std::uint8_t> bytes, const std::string& path) {
  MERIDRA_TRY(const HeightLayout layout, height_layout(bytes, bytes.size(), path));
  return layout == HeightLayout::NgsBin ? read_ngs_bin(bytes, path) : read_gtx(bytes, path);
}

engine::OpResult<GridSet> open_vertical_grid(std::shared_ptr<const FileSource> file, const std::string& path) {
  const std::optional<std::vector<std::uint8_t>> head = file->head(kHeadBytes);
  if (!head) return common::Err{grid_file_error(path, "could not be read")};
  MERIDRA_TRY(const HeightLayout layout, height_layout(*head, file->size(), path));
  return layout == HeightLayout::NgsBin ? open_ngs_bin(std::move(file), *head, path)
                                        : open_gtx(std::move(file), *head, path);
}

}  // namespace meridra::grids
