// A one-band grid of heights that is not a GeoTIFF, read by its content rather than by its name: an NGS
// binary geoid grid where its header, in either byte order, fits the file, else a GTX grid. The two layouts
// begin alike (four 8-byte reals, then the counts of rows and columns) and differ in the byte order and in
// the 4 bytes of the NGS kind, so each is told by the size its header gives to the byte.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/op_error.hpp"
#include "grids/file_source.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

// A file that fits neither is kind FileNotFoundOrInvalid, with a message that names it and says why it fits
// neither layout.
engine::OpResult<GridSet> read_vertical_grid(std::span<const std::uint8_t> bytes, const std::string& path);
// The same from the header and size of `file`: a file whose size is not what its header gives is refused
// here, and the values stay in the file until sampled.
engine::OpResult<GridSet> open_vertical_grid(std::shared_ptr<const FileSource> file, const std::string& path);

}  // namespace meridra::grids
