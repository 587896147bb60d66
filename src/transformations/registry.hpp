// The conversion and transformation registries: keyword -> constructor, called by the engine's step
// builder once the projection registry has answered that a keyword is no projection. Keywords are
// compared exactly and case-sensitively; a constructor's error is passed on unchanged.
#pragma once

#include <optional>
#include <string_view>

#include "engine/contexts.hpp"
#include "engine/op_error.hpp"
#include "engine/operation_setup.hpp"
#include "transformations/coord_stack.hpp"

namespace meridra::transformations {

// None ("not mine") when the keyword is none of the ten conversions; otherwise the constructor's result.
std::optional<engine::OpResult<engine::TransformationSetup>> conversion_by_name(
    std::string_view keyword, const engine::TransformationContext& ctx);

// The conversions first, then the transformations; kind 0 for a keyword that neither table knows.
engine::OpResult<engine::TransformationSetup> transformation_by_name(std::string_view keyword,
                                                                     const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
