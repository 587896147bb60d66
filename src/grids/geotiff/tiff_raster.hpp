// The raster of one TIFF image: its samples' type and layout, and the strips or tiles that hold them.
// Reading it takes the image's tags alone and checks every strip or tile the image needs against the file
// (each lies inside it and can hold the bytes it must decode to), so that a damaged or truncated file is
// refused when it is opened; a strip or tile is then read and decoded on its own, when it is needed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/op_error.hpp"
#include "grids/geotiff/tiff_structure.hpp"
#include "grids/grid_input.hpp"

namespace meridra::grids {

enum class TiffSampleType : std::uint8_t { Int16, UInt16, Int32, UInt32, Float32, Float64 };

std::uint32_t sample_size(TiffSampleType t) noexcept;
engine::OpResult<TiffSampleType> sample_type_from_format(std::uint32_t sample_format, std::uint32_t bits);

// Limits that bound what a hostile file can make the reader allocate.
inline constexpr std::uint64_t kMaxSamples = 0x20000000;   // per image
inline constexpr std::uint64_t kMaxChunkBytes = 0x80000000; // per decoded strip or tile

struct TiffRaster {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t samples_per_pixel = 1;
  std::uint16_t compression = 1;  // 1 none, 5 LZW, 8 deflate
  std::uint16_t predictor = 1;
  std::uint16_t planar_configuration = 1;  // 1 chunky (the samples of a pixel together), 2 planar
  TiffSampleType sample_type = TiffSampleType::UInt32;
  bool big_endian = false;

  // Strips are chunks of chunk_rows whole rows (chunk_cols is the width), the last of them holding the rows
  // that are left; tiles are chunk_rows x chunk_cols pixels, padded beyond the image's right and bottom
  // edges. The chunks of a plane run row by row from the north-west; a planar image has one plane per
  // sample, one after the other.
  bool tiled = false;
  std::uint64_t chunk_rows = 0, chunk_cols = 0;
  std::vector<std::uint32_t> offsets, counts;

  std::uint64_t across() const noexcept;
  std::uint64_t down() const noexcept;
  std::uint64_t planes() const noexcept;
  // The samples of a pixel held in one chunk: all of them in a chunky image, one in a planar one.
  std::uint64_t chunk_samples_per_pixel() const noexcept;
  std::uint64_t chunk_index(std::uint64_t plane, std::uint64_t down, std::uint64_t across) const noexcept;
  // Rows the chunks of row `down` hold once decoded.
  std::uint64_t stored_rows(std::uint64_t down) const noexcept;
  // Bytes of one decoded row of a chunk.
  std::uint64_t chunk_row_bytes() const noexcept;
};

// The strips or tiles of the image whose other fields `raster` holds, from the image's tags (273, 278, 279
// or 322 to 325), checked against the file. Requires the other fields checked: width, height and samples
// per pixel positive, their product at most kMaxSamples, and a compression that is read.
engine::OpResult<TiffRaster> read_tiff_chunks(const GridInput& file, const std::vector<TiffEntry>& entries,
                                              TiffRaster raster);

// The bytes chunk `index` decodes to (decompressed, its predictor undone), at least stored_rows x
// chunk_row_bytes of them. Requires `raster` as read_tiff_chunks gives it and index below across x down x
// planes. Fails when the chunk cannot be read or does not decode.
engine::OpResult<std::vector<std::uint8_t>> decode_tiff_chunk(const GridInput& file, const TiffRaster& raster,
                                                              std::uint64_t index);

engine::OpResult<std::vector<std::uint8_t>> decompress_chunk(Bytes chunk, std::uint16_t compression,
                                                             std::uint64_t expected);

// The sample at `p` as a 32-bit float. Requires sample_size(type) bytes there.
float load_tiff_sample(const std::uint8_t* p, TiffSampleType type, bool big_endian) noexcept;

}  // namespace meridra::grids
