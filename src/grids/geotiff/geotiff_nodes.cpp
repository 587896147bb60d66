/*
 * Copies samples out of decoded strips or tiles into separate arrays of nodes, one per band,
 * transforming each sample on the way. One routine serves both uses: the whole image at once, and
 * single blocks that GeoTiffNodes reads on demand.
 */
#include "grids/geotiff/geotiff_nodes.hpp"

#include <algorithm>
#include <bit>

namespace meridra::grids {

// Nodata is tested first, on the stored value, so scaling cannot hide it. A missing scale counts
// as 1 and a missing offset as 0: a raw 100 with scale 0.01 and offset 5 gives 6. The sum is done
// in double and rounded to float once at the end.
float SampleTransform::apply(float raw) const noexcept {
  if (nodata && raw == *nodata) return std::bit_cast<float>(0x7FC00000u);
  if (!scale && !offset) return raw;
  return static_cast<float>(static_cast<double>(raw) * scale.value_or(1.0) + offset.value_or(0.0));
}

engine::OpStatus decode_geotiff_nodes(const GridInput& file, const TiffRaster& r,
                                      std::span<const SampleTransform> transforms, const NodeBlock& block,
                                      std::span<float* const> bands, std::uint64_t stride) {
  const std::uint64_t size = sample_size(r.sample_type);
  const std::uint64_t spp = r.chunk_samples_per_pixel();
  const std::uint64_t last_row = block.first_row + block.rows, last_col = block.first_col + block.cols;
  for (std::uint64_t plane = 0; plane < r.planes(); ++plane) {
    // Visits only the chunks that meet the block: for rows 10 to 19 and chunks of 8 rows, d takes
    // 1 and 2.
    for (std::uint64_t d = block.first_row / r.chunk_rows; d * r.chunk_rows < last_row; ++d) {
      for (std::uint64_t a = block.first_col / r.chunk_cols; a * r.chunk_cols < last_col; ++a) {
        MERIDRA_TRY(const std::vector<std::uint8_t> data, decode_tiff_chunk(file, r, r.chunk_index(plane, d, a)));
        // The part of the chunk inside the block: rows y0 .. y1 - 1 and columns x0 .. x1 - 1 of the image.
        const std::uint64_t y0 = std::max(block.first_row, d * r.chunk_rows);
        const std::uint64_t y1 = std::min(last_row, (d + 1) * r.chunk_rows);
        const std::uint64_t x0 = std::max(block.first_col, a * r.chunk_cols);
        const std::uint64_t x1 = std::min(last_col, (a + 1) * r.chunk_cols);
        for (std::uint64_t y = y0; y < y1; ++y) {
          const std::uint8_t* row = data.data() + (y - d * r.chunk_rows) * r.chunk_row_bytes();
          for (std::uint64_t s = 0; s < spp; ++s) {
            // In chunky layout there is one plane and s counts the bands. In planar layout each
            // chunk holds one sample per pixel and plane counts them.
            const std::uint64_t band = plane + s;  // one of them is 0
            const SampleTransform& t = transforms[band];
            float* out = bands[band] + (y - block.first_row) * stride + (x0 - block.first_col);
            const std::uint8_t* p = row + ((x0 - a * r.chunk_cols) * spp + s) * size;
            for (std::uint64_t x = x0; x < x1; ++x, p += spp * size) {
              *out++ = t.apply(load_tiff_sample(p, r.sample_type, r.big_endian));
            }
          }
        }
      }
    }
  }
  return common::Unit{};
}

BlockShape geotiff_block_shape(const TiffRaster& r) noexcept { return BlockShape{r.chunk_rows, r.chunk_cols}; }

bool GeoTiffNodes::read_block(const NodeBlock& block, float* out) const {
  std::vector<float*> bands;
  // The output holds the bands one after another, each rows * cols floats, so out must have room
  // for all of them.
  for (std::uint64_t b = 0; b < raster_.samples_per_pixel; ++b) bands.push_back(out + b * block.rows * block.cols);
  return decode_geotiff_nodes(file_, raster_, transforms_, block, bands, block.cols).ok();
}

}  // namespace meridra::grids
