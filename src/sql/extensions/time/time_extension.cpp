/*
 * Defines the exported date-time functions and registers them on a connection. The
 * QUORL_TIME_FUNCTIONS list is expanded twice: once to define each function with its register_
 * companion, once to call those companions in list order. Each exported function only forwards to
 * the body of the same name in time_body, so every listed name needs one there.
 */
#include "sql/extensions/time/time_extension.hpp"

#include <string_view>

#include "sql/extensions/registration.hpp"

namespace {

// The second SQL name of the five functions that have one.
const char* alias_of(std::string_view name) noexcept {
  if (name == "time_now") return "now";
  if (name == "time_get") return "date_part";
  if (name == "time_add") return "date_add";
  if (name == "time_sub") return "age";
  if (name == "time_trunc") return "date_trunc";
  return nullptr;
}

// The main name is registered before its alias, and both share one function pointer, so they
// behave identically.
std::int32_t register_time_function(const quorl::core::ExtensionApi* api, const char* name,
                                    quorl::core::ScalarFunction f) noexcept {
  if (const char* alias = alias_of(name)) return quorl::core::register_scalar_names(api, {name, alias}, f);
  return quorl::core::register_scalar_names(api, {name}, f);
}

}  // namespace

extern "C" {
// The identifier doubles as the SQL name through #name. The body is reached by its qualified name
// because the exported function has the same one.
#define QUORL_TIME_DEFINE(name)                                                                       \
  quorl::core::ExtValue name(std::int32_t argc, const quorl::core::ExtValue* argv) noexcept {         \
    return quorl::core::run_time_function(argc, argv, quorl::core::time_body::name);                  \
  }                                                                                                   \
  std::int32_t register_##name(const quorl::core::ExtensionApi* api) noexcept {                       \
    return register_time_function(api, #name, name);                                                  \
  }
QUORL_TIME_FUNCTIONS(QUORL_TIME_DEFINE)
#undef QUORL_TIME_DEFINE
}

namespace quorl::core {

std::int32_t register_time_extension(const ExtensionApi* api) noexcept {
// The `return 1` leaves register_time_extension itself, so the first failure skips the rest of the
// list; functions registered earlier are not removed here.
#define QUORL_TIME_REGISTER(name) \
  if (register_##name(api) != 0) return 1;
  QUORL_TIME_FUNCTIONS(QUORL_TIME_REGISTER)
#undef QUORL_TIME_REGISTER
  return 0;
}

}  // namespace quorl::core
