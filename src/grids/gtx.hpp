// Reader of GTX vertical grids (big-endian header and values; offsets in metres such as geoid
// undulations): one grid set with one band.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/core/op_error.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

// Every failed check is kind FileNotFoundOrInvalid.
engine::OpResult<GridSet> read_gtx(std::span<const std::uint8_t> bytes, const std::string& path);

}  // namespace meridra::grids
