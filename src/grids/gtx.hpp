// Reader of GTX vertical grids: a 40-byte big-endian header (latitude and longitude of the south-western
// node, latitude and longitude spacings, all degrees as 8-byte reals; then the numbers of rows and columns
// as 4-byte integers), then one big-endian 4-byte real per node, row by row from the south, each row from
// the west, and nothing after them. The values are offsets in metres (geoid undulations, height
// differences): one grid set with one band.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/core/op_error.hpp"
#include "grids/file_source.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

// Why the bytes are no GTX grid, or none when the header is that of a grid of latitude and longitude and
// the file is exactly that header and its values. The size has to fit to the byte: a file of another
// format with a header of its own (an NGS binary geoid grid has 4 bytes more) is refused, not misread.
std::optional<std::string> gtx_misfit(std::span<const std::uint8_t> bytes);
// The same for a file of `size` bytes that begins with `head` (its first 44 bytes, or all of a shorter
// file).
std::optional<std::string> gtx_misfit(std::span<const std::uint8_t> head, std::uint64_t size);

// Every failed check is kind FileNotFoundOrInvalid, with a message that names the file and the misfit.
engine::OpResult<GridSet> read_gtx(std::span<const std::uint8_t> bytes, const std::string& path);
// The same checks on the header and size of `file` (beginning with `head`); the values stay in the file
// until sampled.
engine::OpResult<GridSet> open_gtx(std::shared_ptr<const FileSource> file, std::span<const std::uint8_t> head,
                                   const std::string& path);

}  // namespace meridra::grids
