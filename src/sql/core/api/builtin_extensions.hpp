// The extensions every new connection registers, in registration order (the UUID extension, then the
// date-time extension), each with the message its failure gives. They live in sql/extensions, above the
// extension interface, so the list is kept here where connections are made.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "sql/core/ext/registration.hpp"

namespace quorl::core {

std::span<const BuiltinExtension> builtin_extensions();

// register_builtin_extensions over builtin_extensions(): nullopt, or the first failure's message.
std::optional<std::string> register_builtin_extensions(ExtensionRegistry& registry);

}  // namespace quorl::core
