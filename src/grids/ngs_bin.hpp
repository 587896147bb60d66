// Reader of the NGS binary geoid grids, the ".bin" files of the United States' GEOID models (GEOID99 to
// GEOID18): a 44-byte header (latitude and longitude of the south-western node, latitude and longitude
// spacings, all degrees as 8-byte reals; then the numbers of rows and columns and a kind, 4-byte integers),
// then one 4-byte real per node, row by row from the south, each row from the west, and nothing after them.
// The whole file is in the byte order of the machine that wrote it, told by the kind, which is 1 (4-byte
// reals) in every published file. The western longitude is east of Greenwich, 0 to 360 in NGS's files
// (-180 to 180 is read the same). The values are geoid heights N in metres, the geoid above the ellipsoid,
// so that a gravity-related height is H = h - N: one grid set with one band.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/result.hpp"
#include "engine/core/op_error.hpp"
#include "grids/grid_model.hpp"
#include "grids/lattice_file.hpp"

namespace meridra::grids {

// The header in the byte order in which its kind reads 1, when it is that of a grid of latitude and
// longitude and the file is exactly the header and its values (44 bytes and 4 per node); else why the bytes
// are no NGS binary grid. A GTX grid of the same nodes is 4 bytes shorter and never fits.
common::Result<LatticeHeader, std::string> ngs_bin_header(std::span<const std::uint8_t> bytes);
// The same for a file of `size` bytes that begins with `head` (its first 44 bytes, or all of a shorter
// file).
common::Result<LatticeHeader, std::string> ngs_bin_header(std::span<const std::uint8_t> head, std::uint64_t size);

// Every failed check is kind FileNotFoundOrInvalid, with a message that names the file and the misfit.
engine::OpResult<GridSet> read_ngs_bin(std::span<const std::uint8_t> bytes, const std::string& path);
// The same checks on the header and size of `file` (beginning with `head`); the values stay in the file
// until sampled.
engine::OpResult<GridSet> open_ngs_bin(std::shared_ptr<const FileSource> file, std::span<const std::uint8_t> head,
                                       const std::string& path);

}  // namespace meridra::grids
