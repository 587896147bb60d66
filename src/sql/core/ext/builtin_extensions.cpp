#include "sql/core/ext/builtin_extensions.hpp"

namespace quorl::core {

// Stand-in until the UUID and date-time extensions land: they add their register-all entries here,
// {register_uuid_extension, "Failed to register uuid extension"} first, then
// {register_time_extension, "Failed to register time extension"}.
std::span<const BuiltinExtension> builtin_extensions() { return {}; }

}  // namespace quorl::core
