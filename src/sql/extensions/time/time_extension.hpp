// The date-time extension: 47 scalar functions (52 SQL names with the aliases now, date_part, date_add,
// age and date_trunc) over instants carried as 13-byte TimeValue BLOBs and durations carried as integer
// nanoseconds. Each function and its registration entry register_<name> are exported with C linkage, so
// that code outside the engine can install single functions on a connection. Every failure is returned
// as an Error value; nothing unwinds across the boundary.
#pragma once

#include <cstdint>

#include "sql/core/ext/extension_api.hpp"
#include "sql/extensions/time/time_functions.hpp"

extern "C" {
#define QUORL_TIME_EXPORT(name)                                                              \
  quorl::core::ExtValue name(std::int32_t argc, const quorl::core::ExtValue* argv) noexcept; \
  std::int32_t register_##name(const quorl::core::ExtensionApi* api) noexcept;
QUORL_TIME_FUNCTIONS(QUORL_TIME_EXPORT)
#undef QUORL_TIME_EXPORT
}

namespace quorl::core {

// Registers all 47 functions in order, stopping at the first that fails: 0 on success, else 1.
std::int32_t register_time_extension(const ExtensionApi* api) noexcept;

}  // namespace quorl::core
