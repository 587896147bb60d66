// The binary records of the extension interface: function signatures of scalar and aggregate functions,
// the registration record ExtensionApi handed to every registration entry, the virtual-table module
// record VTabModuleImpl with its create and best-index answers. Every layout is fixed (64-bit platform,
// natural alignment) because extensions outside the engine are compiled against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sql/core/abi/ext_value.hpp"
#include "sql/core/abi/result_code.hpp"
#include "sql/core/functions/external_func.hpp"

namespace quorl::core {

extern "C" {

// The function signatures (ScalarFunction, AggregateInit, AggregateStep, AggregateFinalize) are those of
// functions/external_func.hpp: argv points to argc values owned by the caller (null when argc is 0); a
// returned value becomes the caller's.
typedef ResultCode (*RegisterScalarFn)(void* ctx, const char* name, ScalarFunction function);
typedef ResultCode (*RegisterAggregateFn)(void* ctx, const char* name, std::int32_t argc, AggregateInit init,
                                          AggregateStep step, AggregateFinalize finalize);
struct VTabModuleImpl;
typedef ResultCode (*RegisterVTabModuleFn)(void* ctx, const char* name, const VTabModuleImpl* module,
                                           std::int32_t kind);
typedef ResultCode (*RegisterVfsFn)(const char* name, const void* vfs);

// Built per connection and handed by address to every registration entry; valid only during the call.
struct ExtensionApi {
  void* ctx;
  RegisterScalarFn register_scalar_function;
  RegisterAggregateFn register_aggregate_function;
  RegisterVTabModuleFn register_vtab_module;
  RegisterVfsFn register_vfs;
  const void* const* builtin_vfs;  // VFS records; each begins with a pointer to its NUL-terminated name
  std::int32_t builtin_vfs_count;
};

// An extension's register-all entry: 0 on success.
typedef std::int32_t (*RegisterExtensionFn)(const ExtensionApi* api);

enum class VTabKind : std::int32_t { VirtualTable = 0, TableValuedFunction = 1 };

// Answer of a module's create: the CREATE TABLE text that declares its columns (ownership passes to the
// engine) and the module's table instance.
struct VTabCreateResult {
  ResultCode code;
  char* schema;
  void* table;
};

// One entry of a best-index answer: the constraint's 1-based filter argument (0 or present == 0: unused)
// and whether the engine may skip testing it again.
struct ExtConstraintUsage {
  std::uint8_t present;
  std::uint32_t argv_index;
  std::uint8_t omit;
};

struct ExtIndexInfo {
  std::int32_t idx_num;
  char* idx_str;  // ownership passes to the engine
  void* reserved;
  std::uint8_t order_by_consumed;
  double estimated_cost;
  std::int32_t estimated_rows;
  ExtConstraintUsage* constraint_usages;  // ownership passes to the engine
  std::uint64_t constraint_usage_count;
};

struct ModuleConnectionRecord;

struct VTabModuleImpl {
  const char* name;
  VTabCreateResult (*create)(const ExtValue* argv, std::int32_t argc);
  void* (*open)(void* table, const ModuleConnectionRecord* connection);
  ResultCode (*close)(void* cursor);
  // idx_str: NUL-terminated or null; ownership passes to the module.
  ResultCode (*filter)(void* cursor, std::int32_t argc, const ExtValue* argv, char* idx_str, std::int32_t idx_num);
  ExtValue (*column)(void* cursor, std::uint64_t index);
  ResultCode (*next)(void* cursor);
  bool (*eof)(void* cursor);
  ResultCode (*update)(void* table, std::uint32_t argc, const ExtValue* argv, std::int64_t* rowid);
  std::int64_t (*rowid)(void* cursor);
  ResultCode (*destroy)(void* table);
  ExtIndexInfo (*best_idx)(const void* constraints, std::int32_t constraint_count, const void* order_by,
                           std::int32_t order_by_count);
};

}  // extern "C"

static_assert(sizeof(ExtensionApi) == 56 && offsetof(ExtensionApi, builtin_vfs) == 40 &&
              offsetof(ExtensionApi, builtin_vfs_count) == 48);
static_assert(sizeof(VTabModuleImpl) == 96);
static_assert(sizeof(VTabCreateResult) == 24 && offsetof(VTabCreateResult, table) == 16);
static_assert(sizeof(ExtConstraintUsage) == 12 && offsetof(ExtConstraintUsage, argv_index) == 4 &&
              offsetof(ExtConstraintUsage, omit) == 8);
static_assert(sizeof(ExtIndexInfo) == 64 && offsetof(ExtIndexInfo, order_by_consumed) == 24 &&
              offsetof(ExtIndexInfo, estimated_cost) == 32 && offsetof(ExtIndexInfo, estimated_rows) == 40 &&
              offsetof(ExtIndexInfo, constraint_usages) == 48 && offsetof(ExtIndexInfo, constraint_usage_count) == 56);

}  // namespace quorl::core
