// Reader of NTv2 horizontal shift files: one grid set per subgrid (latitude shift band, then longitude
// shift band, both arc-seconds, longitude positive east), the most deeply nested subgrids first, so the
// first set with data at a point is the finest one covering it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/op_error.hpp"
#include "grids/file_source.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

// Every malformed, truncated or inconsistent file fails as a whole with kind FileNotFoundOrInvalid and a
// message that names the file and what does not fit: an overview header of other than 11 records (the
// older NTv1 layout has 12), shifts not in seconds, a subgrid whose node count is not its rows times its
// columns or runs past the end of the file, or PARENT links that make no hierarchy (a subgrid naming itself,
// a parent that is none of the file's subgrids, links that run in a loop).
// The file begins with the key of an NTv2 (or NTv1) overview header, "NUM_OREC".
bool begins_like_ntv2(std::span<const std::uint8_t> bytes) noexcept;

engine::OpResult<std::vector<GridSet>> read_ntv2(std::span<const std::uint8_t> bytes, const std::string& path);
// The same checks on the headers of `file`, read by offset; the nodes stay in the file until sampled.
engine::OpResult<std::vector<GridSet>> open_ntv2(std::shared_ptr<const FileSource> file, const std::string& path);

}  // namespace meridra::grids
