/*
 * Registers one function under several names, stopping at the first refusal; names accepted before
 * it are not withdrawn here.
 */
#include "sql/extensions/registration.hpp"

namespace quorl::core {

std::int32_t register_scalar_names(const ExtensionApi* api, std::initializer_list<const char*> names,
                                   ScalarFunction function) noexcept {
  if (api == nullptr || api->register_scalar_function == nullptr) return 1;
  for (const char* name : names) {
    if (api->register_scalar_function(api->ctx, name, function) != ResultCode::OK) return 1;
  }
  return 0;
}

}  // namespace quorl::core
