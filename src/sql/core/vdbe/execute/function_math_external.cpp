// The math functions and extension functions of the Function instruction.
#include "common/invariant.hpp"
#include "sql/core/ext/value_ffi.hpp"
#include "sql/core/functions/math_functions.hpp"
#include "sql/core/vdbe/execute/function_dispatch.hpp"

namespace quorl::core::vdbe::exec {

EngineResult<Value> call_math(MathFunc f, const FunctionCall& call) {
  switch (f) {
    case MathFunc::Atan2:
    case MathFunc::Mod:
    case MathFunc::Pow:
    case MathFunc::Power: return exec_math_binary(f, call.arg(0), call.arg(1));
    // log(x) and log(base, x): the last argument is the value.
    case MathFunc::Log:
      if (call.count() == 1) return exec_math_log(call.arg(0), nullptr);
      if (call.count() == 2) return exec_math_log(call.arg(1), &call.arg(0));
      call.unexpected_count();
    case MathFunc::Pi: return exec_math_pi();
    default: return exec_math_unary(f, call.arg(0));
  }
}

EngineResult<Value> call_external(const ExternalFunc& f, const FunctionCall& call) {
  const auto* scalar = std::get_if<ExternalScalar>(&f.implementation);
  MERIDRA_INVARIANT(scalar != nullptr, "aggregate called in scalar context");
  MERIDRA_INVARIANT(scalar->call != nullptr, "an extension's scalar function has an entry point");
  MERIDRA_INVARIANT(call.count() <= static_cast<std::uint64_t>(INT32_MAX),
                    "an extension call's arguments fit its count");
  ExtValueList argv;
  argv.reserve(call.count());
  for (std::size_t i = 0; i < call.count(); ++i) argv.push_back(to_ffi(call.arg(i)));
  // The argument array stays ours and is released when argv goes; the result becomes ours to convert.
  return from_ffi(scalar->call(static_cast<std::int32_t>(call.count()), argv.data()));
}

}  // namespace quorl::core::vdbe::exec
