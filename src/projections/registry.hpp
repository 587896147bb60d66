// The projection registry: a projection keyword (the value of "proj") to a constructed projection.
// Families are asked in a fixed order; the first that claims the keyword decides (its error included).
// Stateless; callable from any thread.
#pragma once

#include <string_view>

#include "engine/core/contexts.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

// Kind InvalidOp ("invalid PROJ string syntax or operation") when no family claims the keyword.
engine::OpResult<engine::OperationSetup> projection_by_name(std::string_view keyword,
                                                            const engine::ProjectionContext& ctx);

// Whether some family claims the keyword, answered without building anything.
bool is_projection_keyword(std::string_view keyword);

}  // namespace meridra::projections
