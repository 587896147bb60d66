/*
 * Hands out a view of a fixed table pairing each registration entry with its failure message;
 * static storage keeps the span valid after return.
 */
#include "sql/extensions/builtin_extensions.hpp"

#include "sql/extensions/time/time_extension.hpp"
#include "sql/extensions/uuid/uuid_extension.hpp"

namespace quorl::core {

std::span<const BuiltinExtension> builtin_extensions() {
  static constexpr BuiltinExtension kExtensions[] = {
      {register_uuid_extension, "Failed to register uuid extension"},
      {register_time_extension, "Failed to register time extension"},
  };
  return kExtensions;
}

}  // namespace quorl::core
