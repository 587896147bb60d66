// Undoing the TIFF predictors on one decoded strip or tile, in place: 2 (horizontal differencing of
// integer samples) and 3 (floating point: bytes regrouped by significance, then differenced). Samples
// stay in the file's byte order.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/op_error.hpp"

namespace meridra::grids {

// Kind NotSupported for a predictor other than 1, 2 or 3; kind FileNotFoundOrInvalid when the row geometry does not
// fit the buffer.
engine::OpStatus apply_predictor(std::span<std::uint8_t> buffer, std::uint64_t length, std::uint16_t predictor,
                                 std::uint64_t row_length, std::uint64_t samples_per_pixel, std::uint64_t sample_size,
                                 bool big_endian);

}  // namespace meridra::grids
