// The database index that a database qualifier of SQL text names: 0 main, 1 temp, attached databases
// from 2 on.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "sql/core/error.hpp"

namespace quorl::core {

// The connection's lookup of a database name (quotes and ASCII case ignored) among main, temp and its
// attached databases.
using DatabaseIndexLookup = std::function<std::optional<std::size_t>(std::string_view)>;

// No name gives 0. With attached databases, `attached` decides; without them only "main" (ASCII case
// ignored, after normalisation) is known. Otherwise ParseError "unknown database {}" with the name as written.
EngineResult<std::size_t> resolve_database_id(const DatabaseIndexLookup* attached,
                                              std::optional<std::string_view> name);

}  // namespace quorl::core
