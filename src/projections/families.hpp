// The family dispatchers of the projection registry. Each compares the keyword with its own keywords
// (exact, case-sensitive) and either builds the projection (an OperationSetup or the constructor's error,
// unchanged) or answers "not mine" (empty). Stateless; callable from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/contexts.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

using DispatchResult = std::optional<engine::OpResult<engine::OperationSetup>>;

inline DispatchResult not_mine() { return std::nullopt; }

DispatchResult cylindrical_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult conic_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult azimuthal_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult pseudocylindrical_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult misc_projection_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult modster_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult oblique_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult polyhedral_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult interrupted_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
DispatchResult satellite_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);
// The registry's own keywords (Adams family and Lagrange), asked between the two groups of families.
DispatchResult root_projection_by_name(std::string_view keyword, const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
