// Registering an extension's scalar functions through the ExtensionApi record a connection hands to the
// registration entries. Shared by the extensions of this folder.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sql/core/ext/extension_api.hpp"

namespace quorl::core {

// Registers `function` under each name in turn. 1 when the record or its callback is missing or when a
// registration is refused (the refusal is not ignored: a connection must not start with a function
// missing), else 0.
std::int32_t register_scalar_names(const ExtensionApi* api, std::initializer_list<const char*> names,
                                   ScalarFunction function) noexcept;

// Runs the body of an exported function: nothing may unwind across the extension boundary, so a failure
// that throws (memory exhausted, a broken invariant) becomes an Error value.
template <class Body>
ExtValue call_guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return ExtValue::error(ResultCode::Internal);
  }
}

// The argument list a scalar function sees: none when the count is not positive or the array is null.
inline std::int32_t visible_arg_count(std::int32_t argc, const ExtValue* argv) noexcept {
  return argc > 0 && argv != nullptr ? argc : 0;
}

}  // namespace quorl::core
