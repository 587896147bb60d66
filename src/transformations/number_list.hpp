// Comma-separated number lists, as the Helmert, affine and Horner operations take them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/op_error.hpp"

namespace meridra::transformations {

// Splits at every comma, trims each piece of white space and reads it as a number. Any piece that is not
// a number (an empty piece included, so the empty text fails) or overflows fails the whole list.
std::optional<std::vector<double>> parse_number_list(std::string_view text);

// parse_number_list, and the list must hold exactly `count` numbers; otherwise kind IllegalArgValue.
engine::OpResult<std::vector<double>> parse_number_list_exact(std::string_view text, std::size_t count);

// Exactly two comma-separated numbers; otherwise kind IllegalArgValue.
engine::OpResult<std::array<double, 2>> parse_number_pair(std::string_view text);

}  // namespace meridra::transformations
