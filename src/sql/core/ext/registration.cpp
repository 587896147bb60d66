/*
 * Lets extensions add functions, virtual-table modules and VFS records, and runs a list of
 * extensions against one connection's registry. registration_api packs the registry as an opaque
 * ctx beside the four callbacks; each register_all entry receives that record, and the callbacks
 * that take a ctx cast it back to ExtensionRegistry. Functions and modules land in that registry,
 * while VFS records go to the process-wide list. Names are checked as UTF-8 and copied before
 * anything is stored.
 */
#include "sql/core/ext/registration.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/utf8.hpp"
#include "sql/core/error.hpp"
#include "sql/core/ext/extension_registry.hpp"
#include "sql/core/ext/vfs_modules.hpp"

namespace quorl::core {

namespace {

// Leaves out untouched when it answers false. The caller must rule out a null name first.
bool utf8_name(const char* name, std::string& out) {
  std::string_view text(name);
  if (!meridra::common::is_valid_utf8(text)) return false;
  out.assign(text);
  return true;
}

// A name string handed over with the call: released when the registration returns, whatever it answers.
struct TakenName {
  char* p;
  ~TakenName() { std::free(p); }
};

// The name is checked before ctx, so a call with both null answers InvalidArgument and not Error.
// Unlike the module and VFS entry points, this does not free name.
ResultCode add_function(void* ctx, const char* name, std::variant<ExternalScalar, ExternalAggregate> func) {
  std::string copied;
  if (!name || !utf8_name(name, copied)) return ResultCode::InvalidArgument;
  if (!ctx) return ResultCode::Error;
  auto f = std::make_shared<ExternalFunc>();
  f->name = std::move(copied);
  f->implementation = std::move(func);
  static_cast<ExtensionRegistry*>(ctx)->add_function(std::move(f));
  return ResultCode::OK;
}

}  // namespace

// The callbacks are reached from extension code: nothing may unwind through them.
extern "C" ResultCode quorl_register_scalar_function(void* ctx, const char* name, ScalarFunction function) {
  try {
    return add_function(ctx, name, ExternalScalar{function});
  } catch (...) {
    return ResultCode::Error;
  }
}

extern "C" ResultCode quorl_register_aggregate_function(void* ctx, const char* name, std::int32_t argc,
                                                        AggregateInit init, AggregateStep step,
                                                        AggregateFinalize finalize) {
  try {
    return add_function(ctx, name, ExternalAggregate{argc, init, step, finalize});
  } catch (...) {
    return ResultCode::Error;
  }
}

extern "C" ResultCode quorl_register_vtab_module(void* ctx, const char* name, const VTabModuleImpl* module,
                                                 std::int32_t kind) {
  if (!ctx || !name) return ResultCode::Error;
  // Stands outside the try block, so the name is freed on success, on each later refusal and when
  // an exception is caught. The return above comes first and leaves the name with the caller.
  TakenName taken{const_cast<char*>(name)};
  try {
    std::string copied;
    if (!module || !utf8_name(name, copied)) return ResultCode::Error;
    // Checked as an integer, before the cast below makes it a VTabKind, so no other number reaches
    // the registry as a kind.
    if (kind != static_cast<std::int32_t>(VTabKind::VirtualTable) &&
        kind != static_cast<std::int32_t>(VTabKind::TableValuedFunction)) {
      return ResultCode::Error;
    }
    static_cast<ExtensionRegistry*>(ctx)->add_module(std::move(copied),
                                                      RegisteredModule{*module, static_cast<VTabKind>(kind)});
    return ResultCode::OK;
  } catch (...) {
    return ResultCode::Error;
  }
}

extern "C" ResultCode quorl_register_vfs(const char* name, const void* vfs) {
  if (!name || !vfs) return ResultCode::Error;
  TakenName taken{const_cast<char*>(name)};
  try {
    std::string copied;
    if (!utf8_name(name, copied)) return ResultCode::Error;
    // Only the pointer is kept, so the record must stay alive as long as the process-wide list can
    // hand it out.
    add_vfs_module(std::move(copied), vfs);
    return ResultCode::OK;
  } catch (...) {
    return ResultCode::Error;
  }
}

ExtensionApi registration_api(ExtensionRegistry& registry) noexcept {
  return ExtensionApi{&registry, quorl_register_scalar_function, quorl_register_aggregate_function,
                      quorl_register_vtab_module, quorl_register_vfs, nullptr, 0};
}

std::optional<std::string> register_builtin_extensions(ExtensionRegistry& registry,
                                                       std::span<const BuiltinExtension> extensions) {
  const ExtensionApi api = registration_api(registry);
  for (const BuiltinExtension& extension : extensions) {
    // Stopping here undoes nothing: what earlier extensions registered stays in place.
    if (extension.register_all(&api) != 0) return std::string(extension.failure_message);
  }
  // The record's own VFS list: each record starts with a pointer to its name, which passes to us.
  std::vector<std::pair<std::string, const void*>> collected;
  // Names are collected and checked before the first record is added, so one that is not UTF-8
  // keeps this whole list out.
  for (std::int32_t i = 0; api.builtin_vfs && i < api.builtin_vfs_count; ++i) {
    const void* record = api.builtin_vfs[i];
    if (!record) continue;
    char* name = *static_cast<char* const*>(record);
    if (!name) continue;
    TakenName taken{name};
    std::string copied;
    if (!utf8_name(name, copied)) {
      return EngineError(EngineError::Kind::ExtensionError, "unable to register vfs extension").to_string();
    }
    collected.emplace_back(std::move(copied), record);
  }
  for (auto& [name, record] : collected) add_vfs_module(std::move(name), record);
  return std::nullopt;
}

}  // namespace quorl::core
