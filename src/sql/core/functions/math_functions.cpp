#include "sql/core/functions/math_functions.hpp"

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "sql/core/types/text_to_number.hpp"

namespace quorl::core {

namespace {

// The strict reading of a math argument: no conversion of anything but a whole decimal number.
std::optional<double> math_arg(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Integer: return static_cast<double>(v.as_integer());
    case ValueKind::Float: return v.as_float();
    case ValueKind::Text: return meridra::common::parse_double(v.text_bytes());
    default: return std::nullopt;
  }
}

Value float_or_null(double r) { return std::isnan(r) ? Value::null() : Value::real(r); }

double apply_unary(MathFunc f, double x) {
  switch (f) {
    case MathFunc::Acos: return std::acos(x);
    case MathFunc::Acosh: return std::acosh(x);
    case MathFunc::Asin: return std::asin(x);
    case MathFunc::Asinh: return std::asinh(x);
    case MathFunc::Atan: return std::atan(x);
    case MathFunc::Atanh: return std::atanh(x);
    case MathFunc::Ceil:
    case MathFunc::Ceiling: return std::ceil(x);
    case MathFunc::Cos: return std::cos(x);
    case MathFunc::Cosh: return std::cosh(x);
    case MathFunc::Degrees: return x * 57.29577951308232;
    case MathFunc::Exp: return std::exp(x);
    case MathFunc::Floor: return std::floor(x);
    case MathFunc::Ln: return std::log(x);
    case MathFunc::Log10: return std::log10(x);
    case MathFunc::Log2: return std::log2(x);
    case MathFunc::Radians: return x * 0.017453292519943295;
    case MathFunc::Sin: return std::sin(x);
    case MathFunc::Sinh: return std::sinh(x);
    case MathFunc::Sqrt: return std::sqrt(x);
    case MathFunc::Tan: return std::tan(x);
    case MathFunc::Tanh: return std::tanh(x);
    case MathFunc::Trunc: return std::trunc(x);
    // Not one-argument functions: the handler never sends them here.
    case MathFunc::Atan2:
    case MathFunc::Log:
    case MathFunc::Mod:
    case MathFunc::Pi:
    case MathFunc::Pow:
    case MathFunc::Power: break;
  }
  return std::nan("");
}

// round's reading of a value: the numeric prefix of a text, nothing for NULL and blobs.
std::optional<double> prefix_number(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Integer: return static_cast<double>(v.as_integer());
    case ValueKind::Float: return v.as_float();
    case ValueKind::Text: {
      std::optional<Value> n = checked_cast_text_to_numeric(v.text_bytes());
      if (!n) return std::nullopt;
      return n->is_integer() ? static_cast<double>(n->as_integer()) : n->as_float();
    }
    default: return std::nullopt;
  }
}

// The scale 10^p of round's precision; none when the precision makes the result NULL.
std::optional<double> round_scale(const Value& p) {
  auto clamp_i32 = [](double d) { return std::fmin(std::fmax(d, INT32_MIN), INT32_MAX); };
  switch (p.kind()) {
    case ValueKind::Integer: {
      const std::int64_t i = p.as_integer();
      if (i <= 0) return 1.0;
      return std::pow(10.0, static_cast<double>(i > INT32_MAX ? INT32_MAX : i));
    }
    case ValueKind::Float: {
      const double d = p.as_float();
      if (!(d >= 1.0)) return 1.0;
      return std::pow(10.0, std::trunc(clamp_i32(d)));
    }
    case ValueKind::Text: {
      std::optional<Value> n = checked_cast_text_to_numeric(p.text_bytes());
      if (!n) return 1.0;
      return round_scale(*n);
    }
    default: return std::nullopt;
  }
}

}  // namespace

Value exec_math_unary(MathFunc f, const Value& x) {
  if (x.is_integer() &&
      (f == MathFunc::Ceil || f == MathFunc::Ceiling || f == MathFunc::Floor || f == MathFunc::Trunc)) {
    return x;
  }
  const std::optional<double> v = math_arg(x);
  if (!v) return Value::null();
  return float_or_null(apply_unary(f, *v));
}

Value exec_math_binary(MathFunc f, const Value& x, const Value& y) {
  const std::optional<double> a = math_arg(x);
  const std::optional<double> b = math_arg(y);
  if (!a || !b) return Value::null();
  switch (f) {
    case MathFunc::Atan2: return float_or_null(std::atan2(*a, *b));
    case MathFunc::Mod: return float_or_null(std::fmod(*a, *b));
    case MathFunc::Pow:
    case MathFunc::Power: return float_or_null(std::pow(*a, *b));
    default: return Value::null();
  }
}

Value exec_math_log(const Value& x, const Value* base) {
  const std::optional<double> v = math_arg(x);
  const std::optional<double> b = base != nullptr ? math_arg(*base) : std::optional<double>(10.0);
  if (!v || !b) return Value::null();
  if (*v <= 0.0 || *b <= 0.0 || *b == 1.0) return Value::null();
  // Base 10, given or not, is log10 itself, exact at every power of ten: the quotient of two natural
  // logarithms is not (ln(1000) / ln(10) is 2.9999999999999996). A NaN argument, or infinity in both
  // places, has no logarithm and gives NULL, as every other math function does.
  if (*b == 10.0) return float_or_null(std::log10(*v));
  return float_or_null(std::log(*v) / std::log(*b));
}

Value exec_round(const Value& x, const Value* precision) {
  // NULL in, NULL out: a missing value has no rounding.
  if (x.is_null()) return Value::null();
  const double v = prefix_number(x).value_or(0.0);
  if (precision == nullptr) return Value::real(std::round(v));
  const std::optional<double> scale = round_scale(*precision);
  if (!scale) return Value::null();
  // A scale past the double range asks for more digits than a double holds: the value stays as it is.
  // (Computed through, 0 times an infinite scale would give a NaN, which no SQL value may be: it is
  // neither true, false nor NULL to a WHERE clause.)
  const double scaled = v * *scale;
  if (!std::isfinite(scaled)) return Value::real(v);
  return Value::real(std::round(scaled) / *scale);
}

Value exec_sign(const Value& x) {
  std::optional<double> n;
  auto read_text = [](std::string_view t) -> std::optional<double> {
    if (std::optional<std::int64_t> i = meridra::common::parse_int64(t)) return *i > 0 ? 1.0 : (*i < 0 ? -1.0 : 0.0);
    return meridra::common::parse_double(t);
  };
  switch (x.kind()) {
    case ValueKind::Integer: {
      const std::int64_t i = x.as_integer();
      return Value::integer(i > 0 ? 1 : (i < 0 ? -1 : 0));
    }
    case ValueKind::Float: n = x.as_float(); break;
    case ValueKind::Text: n = read_text(x.text_bytes()); break;
    case ValueKind::Blob: {
      const std::string_view bytes = blob_chars(x.as_blob());
      if (meridra::common::is_valid_utf8(bytes)) n = read_text(bytes);
      break;
    }
    case ValueKind::Null: break;
  }
  if (!n) return Value::null();
  return Value::integer(*n > 0 ? 1 : (*n < 0 ? -1 : 0));
}

}  // namespace quorl::core
