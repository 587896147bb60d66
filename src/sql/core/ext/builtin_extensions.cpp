#include "sql/core/ext/builtin_extensions.hpp"

#include "sql/extensions/uuid/uuid_extension.hpp"

namespace quorl::core {

// The date-time extension follows the UUID extension once it lands:
// {register_time_extension, "Failed to register time extension"}.
std::span<const BuiltinExtension> builtin_extensions() {
  static constexpr BuiltinExtension kExtensions[] = {
      {register_uuid_extension, "Failed to register uuid extension"},
  };
  return kExtensions;
}

}  // namespace quorl::core
