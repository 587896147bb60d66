// The nodes of a GeoTIFF image, decoded from its strips or tiles: each sample becomes a band's node, made
// NaN where it equals the image's nodata value and otherwise scaled and offset as the band's metadata says.
// A file read by offset gives its nodes by block as they are first sampled (a block is a strip or a tile,
// so that each is decoded once); bytes in memory are decoded at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/op_error.hpp"
#include "grids/geotiff/tiff_raster.hpp"
#include "grids/grid_input.hpp"
#include "grids/lazy_rows.hpp"

namespace meridra::grids {

// What a band's nodes are made of its samples.
struct SampleTransform {
  std::optional<float> nodata;  // compared with the sample as stored, before scale and offset
  std::optional<double> scale, offset;
  float apply(float raw) const noexcept;
};

// Decodes the nodes of `block` (rows and columns of the image) into bands[b] + i * stride + j for the node
// (first_row + i, first_col + j) of band b, one band per sample of a pixel. Each strip or tile that meets
// the block is decoded once. Requires `raster` as read_tiff_chunks gives it, the block inside the image and
// one transform and one output per sample of a pixel.
engine::OpStatus decode_geotiff_nodes(const GridInput& file, const TiffRaster& raster,
                                      std::span<const SampleTransform> transforms, const NodeBlock& block,
                                      std::span<float* const> bands, std::uint64_t stride);

// The blocks a file's image is read in: its strips or tiles, so that a strip or tile that cannot be read
// takes no other nodes with it.
BlockShape geotiff_block_shape(const TiffRaster& raster) noexcept;

// The nodes of the image of a file read by offset, for LazyRows.
class GeoTiffNodes final : public BlockSource {
 public:
  GeoTiffNodes(GridInput file, TiffRaster raster, std::vector<SampleTransform> transforms)
      : file_(std::move(file)), raster_(std::move(raster)), transforms_(std::move(transforms)) {}
  bool read_block(const NodeBlock& block, float* out) const override;

 private:
  GridInput file_;
  TiffRaster raster_;
  std::vector<SampleTransform> transforms_;
};

}  // namespace meridra::grids
