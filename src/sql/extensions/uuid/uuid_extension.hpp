// The UUID extension: seven scalar SQL functions under eight names that make version-4 and version-7
// UUIDs and convert between their 16-byte and 36-character forms. Each function and its registration
// entry are exported with C linkage so that code outside the engine can register them on a connection.
// The functions never fail on their arguments except uuid7_str, which reports bad timestamps as errors.
#pragma once

#include <cstdint>

#include "sql/core/ext/extension_api.hpp"

extern "C" {

quorl::core::ExtValue uuid4_str(std::int32_t argc, const quorl::core::ExtValue* argv);   // uuid4_str, gen_random_uuid
quorl::core::ExtValue uuid4_blob(std::int32_t argc, const quorl::core::ExtValue* argv);  // uuid4
quorl::core::ExtValue uuid7_str(std::int32_t argc, const quorl::core::ExtValue* argv);   // uuid7_str([seconds])
quorl::core::ExtValue uuid7(std::int32_t argc, const quorl::core::ExtValue* argv);       // uuid7([seconds])
quorl::core::ExtValue uuid7_ts(std::int32_t argc, const quorl::core::ExtValue* argv);    // uuid7_timestamp_ms(uuid)
quorl::core::ExtValue uuid_str(std::int32_t argc, const quorl::core::ExtValue* argv);    // uuid_str(16 bytes)
quorl::core::ExtValue uuid_blob(std::int32_t argc, const quorl::core::ExtValue* argv);   // uuid_blob(text)

// Registration entries: 0 on success, 1 for a missing record or a refused registration.
std::int32_t register_uuid4_str(const quorl::core::ExtensionApi* api);
std::int32_t register_uuid4_blob(const quorl::core::ExtensionApi* api);
std::int32_t register_uuid7_str(const quorl::core::ExtensionApi* api);
std::int32_t register_uuid7(const quorl::core::ExtensionApi* api);
std::int32_t register_uuid7_ts(const quorl::core::ExtensionApi* api);
std::int32_t register_uuid_str(const quorl::core::ExtensionApi* api);
std::int32_t register_uuid_blob(const quorl::core::ExtensionApi* api);

}  // extern "C"

namespace quorl::core {

// Registers all eight names in order; 1 at the first entry that fails.
std::int32_t register_uuid_extension(const ExtensionApi* api);

}  // namespace quorl::core
