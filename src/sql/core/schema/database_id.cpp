/*
 * Maps an optional database name to its index, through the connection's lookup when there is one.
 */
#include "sql/core/schema/database_id.hpp"

#include <string>

#include "sql/core/schema/ident.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

EngineResult<std::size_t> resolve_database_id(const DatabaseIndexLookup* attached,
                                              std::optional<std::string_view> name) {
  if (!name) return std::size_t{0};
  // Both tests are needed: the pointer may be null, and calling an empty std::function throws.
  if (attached && *attached) {
    if (auto index = (*attached)(*name)) return *index;
  } else if (equals_ignore_ascii_case(normalize_ident(*name), "main")) {
    return std::size_t{0};
  }
  return meridra::common::Err{EngineError::parse("unknown database " + std::string(*name))};
}

}  // namespace quorl::core
