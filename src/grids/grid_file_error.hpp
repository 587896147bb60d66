// The error of a grid file whose bytes do not fit the format it is read as: it names the file and says
// what does not fit, so that a user who put a file of another format under a grid's name learns which file
// and why, rather than only that some file was invalid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/op_error.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

// Kind FileNotFoundOrInvalid (or `kind`) with the message: grid file "<path>" <what>.
engine::OpError grid_file_error(const std::string& path, std::string_view what,
                                engine::OpErrorKind kind = engine::OpErrorKind::FileNotFoundOrInvalid);

// A header number as a message gives it: the shortest decimal in fixed notation from 1e-4 to 1e7 in
// magnitude (and 0), else in scientific notation with 6 digits after the point, so that the garbage a file
// of another format gives as a latitude stays short.
std::string header_number_text(double v);

// "rows x columns nodes", the way the readers' messages give a grid's size.
std::string node_count_text(std::uint64_t rows, std::uint64_t cols);

// Why the extent a header's corner and spacings make does not hold the header's rows x columns nodes, or
// none. A spacing so small that the nodes do not lie apart in degrees (4e-310 added to 40 is 40) gives an
// extent of fewer rows or columns, and the values would be read with another row length than the file's.
std::optional<std::string> extent_count_misfit(const GridExtent& extent, std::uint64_t rows, std::uint64_t cols);

}  // namespace meridra::grids
