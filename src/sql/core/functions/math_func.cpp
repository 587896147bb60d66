/*
 * Expands the math function list into parallel name and arity tables in enumeration order, so one
 * variant value indexes both.
 */
#include "sql/core/functions/math_func.hpp"

namespace quorl::core {

namespace {

// The # operator makes the debug name: Atan2 yields {"atan2", "Atan2"}.
#define QUORL_X(variant, name, arity) {name, #variant},
constexpr FuncNames kNames[] = {QUORL_MATH_FUNCS(QUORL_X)};
#undef QUORL_X
#define QUORL_X(variant, name, arity) MathFuncArity::arity,
constexpr MathFuncArity kArity[] = {QUORL_MATH_FUNCS(QUORL_X)};
#undef QUORL_X
static_assert(sizeof(kNames) / sizeof(kNames[0]) == MathFunc::kCount);

}  // namespace

const FuncNames& math_func_names(MathFuncKind kind) noexcept { return kNames[static_cast<int>(kind)]; }

MathFuncArity MathFunc::arity() const noexcept { return kArity[static_cast<int>(kind())]; }

}  // namespace quorl::core
