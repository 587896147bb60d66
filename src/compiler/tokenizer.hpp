// Operation text ("+proj=merc +lon_0=10 ...") to its parameter list. Never fails: malformed text gives
// whatever entries its pieces make, and invalid UTF-8 bytes are ordinary non-space characters.
#pragma once

#include <string_view>

#include "engine/core/param_list.hpp"

namespace meridra::engine {

ParamList tokenize_proj_string(std::string_view text);
// The same entries by the general way (runs of blanks made one, then the text split at them), which the
// usual text skips: kept beside it so that the two can be compared.
ParamList tokenize_proj_string_in_full(std::string_view text);

}  // namespace meridra::engine
