// The four registration callbacks that an ExtensionApi record carries, and the registration of a
// list of extensions on a new connection. The callbacks are C entry points: every failure is a
// ResultCode, and no exception leaves them.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "sql/core/ext/extension_api.hpp"

namespace quorl::core {

class ExtensionRegistry;

// One extension to register on a new connection: its register-all entry point and the message its
// failure gives (e.g. "Failed to register uuid extension").
struct BuiltinExtension {
  RegisterExtensionFn register_all;
  const char* failure_message;
};

extern "C" {
// ctx is the connection's ExtensionRegistry. Names are copied; null ctx 1, null or invalid UTF-8 name 2.
ResultCode quorl_register_scalar_function(void* ctx, const char* name, ScalarFunction function);
ResultCode quorl_register_aggregate_function(void* ctx, const char* name, std::int32_t argc, AggregateInit init,
                                             AggregateStep step, AggregateFinalize finalize);
// Takes over `name` (malloc-allocated; released before returning unless ctx or name is null). Null ctx,
// name or module record, a kind other than 0 or 1, or a name that is not UTF-8: 1.
ResultCode quorl_register_vtab_module(void* ctx, const char* name, const VTabModuleImpl* module, std::int32_t kind);
// Takes over `name` as above. Null name or record, or a name that is not UTF-8: 1. The first
// registration of a name stays in force; a later one still answers 0.
ResultCode quorl_register_vfs(const char* name, const void* vfs);
}

// The registration record whose ctx is `registry`, carrying the four callbacks above (builtin VFS list
// empty): what an extension's register-all entry is handed.
ExtensionApi registration_api(ExtensionRegistry& registry) noexcept;

// Runs the register-all entries of `extensions` in order with a record whose ctx is `registry`, stopping at
// the first that answers nonzero with its message ("Failed to register uuid extension" ...); then
// registers the record's built-in VFS list.
std::optional<std::string> register_builtin_extensions(ExtensionRegistry& registry,
                                                       std::span<const BuiltinExtension> extensions);

}  // namespace quorl::core
