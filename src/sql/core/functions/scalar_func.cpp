/*
 * Expands the scalar function list into two parallel tables, names and determinism flags, both
 * indexed by the numeric value of the kind.
 */
#include "sql/core/functions/scalar_func.hpp"

namespace quorl::core {

namespace {

#define QUORL_X(variant, name, det) {name, #variant},
constexpr FuncNames kNames[] = {QUORL_SCALAR_FUNCS(QUORL_X)};
#undef QUORL_X
#define QUORL_X(variant, name, det) det,
constexpr bool kDeterministic[] = {QUORL_SCALAR_FUNCS(QUORL_X)};
#undef QUORL_X
// Fails the build when a function is added after Regexp without kCount being moved on.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == ScalarFunc::kCount);

}  // namespace

const FuncNames& scalar_func_names(ScalarFuncKind kind) noexcept { return kNames[static_cast<int>(kind)]; }

bool ScalarFunc::is_deterministic() const noexcept { return kDeterministic[static_cast<int>(kind())]; }

}  // namespace quorl::core
