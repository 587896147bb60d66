// GeoTIFF grid reader: each image (IFD) of a classic TIFF becomes a grid set with one band per sample.
// Supports 16/32-bit integer and 32/64-bit float samples, strips or tiles, chunky or planar layout, no
// compression, LZW or deflate, and the horizontal and floating-point predictors. Geo-referencing comes
// from the tie point and pixel scale; band meaning, scale and offset from the GDAL metadata; nodata from
// the GDAL nodata tag. Bytes in memory are decoded whole when read; a file read by offset is read for its
// structure alone (directories, tags, where its strips or tiles lie, checked against its size), and its
// bands keep their nodes in the file, each strip or tile decoded when it is first sampled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/op_error.hpp"
#include "grids/geotiff/metadata.hpp"
#include "grids/geotiff/tiff_raster.hpp"
#include "grids/geotiff/tiff_structure.hpp"
#include "grids/grid_input.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

// The TIFF signature, "II*\0" or "MM\0*", at the start of the bytes.
bool has_tiff_signature(std::span<const std::uint8_t> bytes) noexcept;

// The three readers of a whole file fail with a message that names the file and the reason, as far as the
// reader gave one (a size or a count beyond the end of the file, a missing tag, an unsupported feature).
// The first image only.
engine::OpResult<GridSet> read_geotiff(const GridInput& file, const std::string& path);
// Every image that reads, nested subgrids before the grids that contain them.
engine::OpResult<std::vector<GridSet>> read_geotiff_subgrids(const GridInput& file, const std::string& path);
// Every image that reads, in chain order; kind FileNotFoundOrInvalid when none does.
engine::OpResult<std::vector<GridSet>> read_geotiff_ifds(const GridInput& file, const std::string& path);
engine::OpResult<GridSet> read_geotiff_body(const GridInput& file, const std::vector<TiffEntry>& entries,
                                            bool big_endian, const std::string& path);

std::optional<float> read_gdal_nodata(const GridInput& file, const std::vector<TiffEntry>& entries, bool big_endian);

// For grid set i, the number of other sets whose extent strictly contains its extent.
std::vector<std::size_t> subgrid_nesting_depths(const std::vector<GridSet>& sets);

}  // namespace meridra::grids
