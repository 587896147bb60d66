// GeoTIFF grid reader: each image (IFD) of a classic TIFF becomes a grid set with one band per sample.
// Supports 16/32-bit integer and 32/64-bit float samples, strips or tiles, chunky or planar layout, no
// compression, LZW or deflate, and the horizontal and floating-point predictors. Geo-referencing comes
// from the tie point and pixel scale; band meaning, scale and offset from the GDAL metadata; nodata from
// the GDAL nodata tag. Stateless: every call parses the bytes afresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/op_error.hpp"
#include "grids/geotiff/metadata.hpp"
#include "grids/geotiff/tiff_structure.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

enum class TiffSampleType : std::uint8_t { Int16, UInt16, Int32, UInt32, Float32, Float64 };

std::uint32_t sample_size(TiffSampleType t) noexcept;

struct TiffRasterParams {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t samples_per_pixel = 1;
  std::uint64_t total_samples = 0;
  std::uint16_t compression = 1;
  std::uint16_t predictor = 1;
  std::uint16_t planar_configuration = 1;
  TiffSampleType sample_type = TiffSampleType::UInt32;
  bool big_endian = false;
};

// The TIFF signature, "II*\0" or "MM\0*", at the start of the bytes.
bool has_tiff_signature(std::span<const std::uint8_t> bytes) noexcept;

// Limits that bound what a hostile file can make the reader allocate.
inline constexpr std::uint64_t kMaxSamples = 0x20000000;   // per image
inline constexpr std::uint64_t kMaxChunkBytes = 0x80000000; // per decoded strip or tile

// The three readers of a whole file fail with a message that names the file and the reason, as far as the
// reader gave one (a size or a count beyond the end of the file, a missing tag, an unsupported feature).
// The first image only.
engine::OpResult<GridSet> read_geotiff(Bytes file, const std::string& path);
// Every image that reads, nested subgrids before the grids that contain them.
engine::OpResult<std::vector<GridSet>> read_geotiff_subgrids(Bytes file, const std::string& path);
// Every image that reads, in chain order; kind FileNotFoundOrInvalid when none does.
engine::OpResult<std::vector<GridSet>> read_geotiff_ifds(Bytes file, const std::string& path);
engine::OpResult<GridSet> read_geotiff_body(Bytes file, const std::vector<TiffEntry>& entries, bool big_endian,
                                            const std::string& path);

std::optional<float> read_gdal_nodata(Bytes file, const std::vector<TiffEntry>& entries, bool big_endian);
engine::OpResult<TiffSampleType> sample_type_from_format(std::uint32_t sample_format, std::uint32_t bits);
engine::OpResult<std::vector<float>> read_tiff_raster(Bytes file, const std::vector<TiffEntry>& entries,
                                                      const TiffRasterParams& p);
engine::OpResult<std::vector<std::uint8_t>> decompress_chunk(Bytes chunk, std::uint16_t compression,
                                                             std::uint64_t expected);
engine::OpResult<float> read_sample_f32(std::span<const std::uint8_t> chunk, std::uint64_t index, TiffSampleType type,
                                        bool big_endian);
engine::OpResult<std::vector<GridBand>> build_grid_bands(const std::vector<float>& samples, std::uint64_t pixels,
                                                         std::uint64_t bands, const GridExtent& extent,
                                                         std::optional<float> nodata,
                                                         const std::vector<GdalMetadataItem>& items);

// For grid set i, the number of other sets whose extent strictly contains its extent.
std::vector<std::size_t> subgrid_nesting_depths(const std::vector<GridSet>& sets);

}  // namespace meridra::grids
