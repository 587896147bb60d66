/*
 * Builds the printf result in one scan of the format, copying ordinary bytes and handing each
 * argument directive to append_directive with the next unused argument. Numeric directives first
 * turn a text into a number and then read the value through float_view, integer_view or its
 * display form; c and s work on the value as given. An error abandons the partial output, and
 * arguments left over after the last directive are ignored.
 */
#include "sql/core/functions/printf.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"
#include "common/utf8.hpp"
#include "sql/core/functions/cast.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

// Values that are neither real nor integer, such as NULL and blobs, count as zero here and in
// integer_view.
double float_view(const Value& v) {
  if (v.is_float()) return v.as_float();
  if (v.is_integer()) return static_cast<double>(v.as_integer());
  return 0.0;
}

std::int64_t integer_view(const Value& v) {
  if (v.is_integer()) return v.as_integer();
  // A real outside the 64-bit range is clamped to the nearest limit, where a plain cast would be
  // undefined behaviour.
  if (v.is_float()) return meridra::common::saturating_cast<std::int64_t>(v.as_float());
  return 0;
}

// The digits of the two's-complement bit pattern in base 8 or 16.
void append_unsigned(std::string& out, std::int64_t v, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  auto u = static_cast<std::uint64_t>(v);
  // Octal is the longest case: 64 bits take 22 digits, so 24 bytes are enough.
  char buf[24];
  int n = 0;
  // Digits come out lowest first and are reversed below. The body runs once even for 0, which
  // therefore prints as 0; -1 in base 16 prints as sixteen f digits.
  do {
    buf[n++] = digits[u % base];
    u /= base;
  } while (u != 0);
  while (n > 0) out.push_back(buf[--n]);
}

// Scientific notation with six decimals and an exponent of a sign and at least two digits: 1.500000e+03.
void append_scientific(std::string& out, double x, char letter) {
  if (x == 0.0) x = 0.0;  // negative zero prints as zero
  const std::string sci = meridra::common::format_scientific(x, 6);
  const std::size_t e = sci.find('e');
  if (e == std::string::npos) {  // infinities and NaN
    out += sci;
    return;
  }
  // The exponent is taken apart and rebuilt, so an exponent of 3, +3 or +03 ends up as +03 alike.
  std::string_view exponent = std::string_view(sci).substr(e + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) exponent.remove_prefix(1);
  out.append(sci, 0, e);
  out.push_back(letter);
  out.push_back(negative ? '-' : '+');
  if (exponent.size() < 2) out.append(2 - exponent.size(), '0');
  out += exponent;
}

// The value a numeric directive formats: a text is the number it holds (its numeric prefix, 0 for none),
// as CAST to NUMERIC reads it; every other value as it is.
Value numeric_argument(const Value& arg) { return arg.is_text() ? exec_cast(arg, "NUMERIC") : arg; }

void append_directive(std::string& out, char directive, const Value& given) {
  // The conditional yields a temporary Value on both branches, and binding it to the reference
  // keeps it alive until the function returns.
  const Value& arg = directive == 'c' || directive == 's' ? given : numeric_argument(given);
  switch (directive) {
    case 'd':
    case 'i':
      // A real is written in its display form, not cut to an integer first as under x, X and o.
      if (arg.is_integer() || arg.is_float()) arg.fmt_display(out);
      else out.push_back('0');
      return;
    case 'f': out += meridra::common::format_fixed(float_view(arg), 6); return;
    case 'e':
    case 'E': append_scientific(out, float_view(arg), directive); return;
    case 'x': append_unsigned(out, integer_view(arg), 16, false); return;
    case 'X': append_unsigned(out, integer_view(arg), 16, true); return;
    case 'o': append_unsigned(out, integer_view(arg), 8, false); return;
    case 'c': {
      const std::string text = arg.display_text();
      // Takes the first character of the display text, so the integer 65 gives 6 and not A; an
      // empty text adds nothing.
      if (!text.empty()) out.append(text, 0, meridra::common::decode_utf8(text, 0).length);
      return;
    }
    case 's':
      // NULL has the empty text: a "(null)" would be data no row held.
      arg.fmt_display(out);
      return;
    default: return;
  }
}

// Keep in step with the cases of append_directive: a letter listed only here would use up an
// argument and print nothing.
bool is_argument_directive(char c) {
  switch (c) {
    case 'd': case 'i': case 'f': case 'e': case 'E': case 'x': case 'X': case 'o': case 'c': case 's': return true;
    default: return false;
  }
}

}  // namespace

EngineResult<Value> exec_printf(std::span<const Value> args) {
  if (args.empty() || !args[0].is_text()) return Value::null();
  const std::string_view format = args[0].text_bytes();
  std::string out;
  std::size_t next_arg = 1;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (++i == format.size()) {
      return Err{EngineError::invalid_argument("incomplete format specifier")};
    }
    const char directive = format[i];
    if (directive == '%') {
      out.push_back('%');
    } else if (is_argument_directive(directive)) {
      if (next_arg >= args.size()) return Err{EngineError::invalid_argument("not enough arguments")};
      append_directive(out, directive, args[next_arg++]);
    } else {
      return Err{EngineError(EngineError::Kind::InvalidFormatter, "this formatter is not supported")};
    }
    // Checked after each directive so that a long run of large arguments stops early.
    if (out.size() > kMaxValueLength) return Err{string_or_blob_too_big()};
  }
  // Ordinary characters skip the check inside the loop, so the finished text is measured once
  // more.
  if (out.size() > kMaxValueLength) return Err{string_or_blob_too_big()};
  return Value::text(std::move(out));
}

}  // namespace quorl::core
