// The extensions every new connection registers, in registration order (the UUID extension, then the
// date-time extension), each with the message its failure gives.
#pragma once

#include <span>

#include "sql/core/ext/extension_api.hpp"

namespace quorl::core {

struct BuiltinExtension {
  RegisterExtensionFn register_all;
  const char* failure_message;  // e.g. "Failed to register uuid extension"
};

std::span<const BuiltinExtension> builtin_extensions();

}  // namespace quorl::core
