/*
 * Builds the JSON name table from the list that also makes the enumeration, so a variant's value
 * indexes its entry.
 */
#include "sql/core/functions/json_func.hpp"

namespace quorl::core {

namespace {

#define QUORL_X(variant, name) {name, #variant},
constexpr FuncNames kNames[] = {QUORL_JSON_FUNCS(QUORL_X)};
#undef QUORL_X
static_assert(sizeof(kNames) / sizeof(kNames[0]) == JsonFunc::kCount);

}  // namespace

const FuncNames& json_func_names(JsonFuncKind kind) noexcept { return kNames[static_cast<int>(kind)]; }

}  // namespace quorl::core
