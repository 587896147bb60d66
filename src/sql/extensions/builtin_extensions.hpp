// The extensions every connection of this system registers, in registration order (the UUID extension,
// then the date-time extension), each with the message its failure gives. The engine knows no extension
// by name: the layers above its API (the CRS database access, the SQL shell) hand this list to
// Database::connect, which registers it on the new connection and on the databases that connection opens.
#pragma once

#include <span>

#include "sql/core/ext/registration.hpp"

namespace quorl::core {

std::span<const BuiltinExtension> builtin_extensions();

}  // namespace quorl::core
