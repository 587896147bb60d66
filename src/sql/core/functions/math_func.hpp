// MathFunc: the math functions (all deterministic), with their SQL names and argument classes. The
// translator checks a call's argument count against MathFunc::arity.
#pragma once

#include <cstdint>

#include "sql/core/functions/func_kind.hpp"

namespace quorl::core {

// The list's third column is pasted after MathFuncArity:: when the arity table is built, so it
// must spell one of these enumerators exactly.
enum class MathFuncArity : std::uint8_t { NoArgument, OneArgument, TwoArguments, OneOrTwoArguments };

// X(variant, SQL name, arity)
#define QUORL_MATH_FUNCS(X)                                                                             \
  X(Acos, "acos", OneArgument) X(Acosh, "acosh", OneArgument) X(Asin, "asin", OneArgument)              \
  X(Asinh, "asinh", OneArgument) X(Atan, "atan", OneArgument) X(Atan2, "atan2", TwoArguments)           \
  X(Atanh, "atanh", OneArgument) X(Ceil, "ceil", OneArgument) X(Ceiling, "ceiling", OneArgument)        \
  X(Cos, "cos", OneArgument) X(Cosh, "cosh", OneArgument) X(Degrees, "degrees", OneArgument)            \
  X(Exp, "exp", OneArgument) X(Floor, "floor", OneArgument) X(Ln, "ln", OneArgument)                    \
  X(Log, "log", OneOrTwoArguments) X(Log10, "log10", OneArgument) X(Log2, "log2", OneArgument)          \
  X(Mod, "mod", TwoArguments) X(Pi, "pi", NoArgument) X(Pow, "pow", TwoArguments)                       \
  X(Power, "power", TwoArguments) X(Radians, "radians", OneArgument) X(Sin, "sin", OneArgument)         \
  X(Sinh, "sinh", OneArgument) X(Sqrt, "sqrt", OneArgument) X(Tan, "tan", OneArgument)                  \
  X(Tanh, "tanh", OneArgument) X(Trunc, "trunc", OneArgument)

// Values count from 0 in list order (Acos 0, Atan2 5); the name and arity tables expand the same
// list, so reordering it moves all three together.
#define QUORL_X(variant, name, arity) variant,
enum class MathFuncKind : std::uint8_t { QUORL_MATH_FUNCS(QUORL_X) };
#undef QUORL_X

// Declared before the class because its address is a template argument of the base; noexcept is
// part of the required function type.
const FuncNames& math_func_names(MathFuncKind kind) noexcept;

class MathFunc : public FuncKind<MathFuncKind, &math_func_names> {
 public:
  using enum MathFuncKind;
  using FuncKind::FuncKind;
  // Trunc is the last entry, value 28, so this is 29. Appending a variant after it trips the
  // static_assert on the name table until this line names the new last one.
  static constexpr int kCount = static_cast<int>(Trunc) + 1;

  MathFuncArity arity() const noexcept;
};

}  // namespace quorl::core
