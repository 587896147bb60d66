// The conversion and transformation registries: an operation keyword to a built operation with its unit
// kinds, called by the engine's step builder once the projection registry has answered that a keyword is
// no projection. Keywords are compared exactly and case-sensitively; a constructor's error is passed on
// unchanged. The per-thread coordinate stack that the push and pop conversions use is coord_stack.hpp.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/contexts.hpp"
#include "engine/core/coord_stack.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::transformations {

// None ("not mine") when the keyword is none of the ten conversions; otherwise the constructor's result.
std::optional<engine::OpResult<engine::TransformationSetup>> conversion_by_name(
    std::string_view keyword, const engine::TransformationContext& ctx);

// Conversions first, then transformations. Kind InvalidOp ("invalid PROJ string syntax or operation") when
// neither group knows the keyword; a constructor's own error is returned unchanged.
engine::OpResult<engine::TransformationSetup> transformation_by_name(std::string_view keyword,
                                                                     const engine::TransformationContext& ctx);

// Whether a conversion or a transformation has this keyword, answered without building anything.
bool is_transformation_keyword(std::string_view keyword);

}  // namespace meridra::transformations
