// Step set-up: one operation keyword and its parameters to one built step. Reads the common parameters,
// builds the operation through the projection registry (then the transformation registry), and fills
// every field of the Pj.
#pragma once

#include <string_view>

#include "engine/core/file_provider.hpp"
#include "engine/core/param_list.hpp"
#include "engine/core/pj.hpp"

namespace meridra::engine {

// Whether the projection or the transformation registry knows the keyword.
bool is_operation_keyword(std::string_view keyword);

// Kind InvalidOp naming the keyword when neither registry knows it.
OpResult<Pj> init_common_params(std::string_view keyword, const ParamList& params, const Ellipsoid& ellipsoid,
                                const FileProvider& files);

}  // namespace meridra::engine
