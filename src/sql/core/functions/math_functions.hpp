// round, sign and the math functions. They compute in double precision; none reports an error. A math
// result that is not a number becomes NULL.
#pragma once

#include "sql/core/functions/math_func.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// Every one-argument math function. ceil, ceiling, floor and trunc give an Integer argument back
// unchanged; otherwise the argument is read as a double (an Integer converted, a Text only when it is
// wholly a decimal number, anything else NULL) and the result is a Float.
Value exec_math_unary(MathFunc f, const Value& x);

// atan2(x, y), mod(x, y) (remainder with the sign of x), pow(x, y) and power(x, y).
Value exec_math_binary(MathFunc f, const Value& x, const Value& y);

// The base-`base` logarithm of x, the base 10 when absent (null): log10(x) for base 10 (exact at powers of
// ten), else ln(x) / ln(base). NULL for x <= 0, base <= 0, base 1 and a result that is not a number.
Value exec_math_log(const Value& x, const Value* base);

// The Float 3.141592653589793.
inline Value exec_math_pi() { return Value::real(3.141592653589793); }

// x rounded half away from zero to `precision` decimals (null: none). x is read by the CAST numeric
// prefix (a Text without one, a blob: 0.0); a NULL x or a NULL or blob precision gives NULL.
Value exec_round(const Value& x, const Value* precision);

// 1, -1 or 0 (also for NaN) by the sign of a number; a Text is read as a whole integer or decimal number,
// a blob as such a text when it is valid UTF-8; anything unreadable gives NULL.
Value exec_sign(const Value& x);

}  // namespace quorl::core
