#include "sql/core/functions/inline_scalars.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "sql/core/functions/cast.hpp"
#include "sql/core/functions/database_version.hpp"
#include "sql/core/types/numeric.hpp"
#include "sql/core/types/index_key.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

std::size_t text_size_bound(const Value& v) {
  if (v.is_text()) return v.text_bytes().size();
  if (v.is_blob()) return 3 * v.as_blob().size();  // a blob's lossy text can triple
  return 400;                                      // the longest SQL float text and more
}

}  // namespace

Value exec_char(std::span<const Value> args) {
  std::string out;
  for (const Value& v : args) {
    // Each argument is read as an integer the usual way (65.0 and '65' are 65); NULL gives nothing.
    const std::optional<std::int64_t> code = value_as_integer(v);
    if (!code) continue;
    // The character of the code point itself; a number that names no character (negative, past U+10FFFF,
    // a UTF-16 surrogate) gives U+FFFD, so the text stays well-formed UTF-8.
    const std::int64_t n = *code;
    meridra::common::append_utf8(out, n < 0 || n > 0x10FFFF ? char32_t{0xFFFD} : static_cast<char32_t>(n));
  }
  return Value::text(std::move(out));
}

EngineResult<Value> exec_concat(std::span<const Value> args) {
  std::size_t bound = 0;
  for (const Value& v : args) bound += text_size_bound(v);
  MERIDRA_CHECK(check_value_length(bound));
  std::string out;
  for (const Value& v : args) {
    if (v.is_blob()) {
      out += blob_chars(v.as_blob());
    } else {
      v.fmt_display(out);
    }
  }
  return Value::text(std::move(out));
}

EngineResult<Value> exec_concat_ws(std::span<const Value> args) {
  if (args.empty() || args[0].is_null() || args[0].is_blob()) return Value::null();
  const std::string separator = args[0].display_text();
  std::size_t bound = separator.size() * args.size();
  for (const Value& v : args.subspan(1)) bound += text_size_bound(v);
  MERIDRA_CHECK(check_value_length(bound));
  std::string out;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i > 1) out += separator;
    const Value& v = args[i];
    if (!v.is_null() && !v.is_blob()) v.fmt_display(out);
  }
  return Value::text(std::move(out));
}

namespace {

// The argument min (want_greater false) or max keeps; NULL when any argument is NULL.
Value scalar_extreme(std::span<const Value> args, Collation collation, bool want_greater) {
  if (args.empty()) return Value::null();
  const Value* best = &args[0];
  for (const Value& y : args) {
    if (y.is_null()) return Value::null();
    const std::strong_ordering o = compare_key_values(ValueRef::of(*best), ValueRef::of(y), collation);
    // Of equal values min keeps the first and max the last.
    if (want_greater ? o <= 0 : o > 0) best = &y;
  }
  return *best;
}

}  // namespace

Value exec_scalar_min(std::span<const Value> args, Collation collation) {
  return scalar_extreme(args, collation, false);
}

Value exec_scalar_max(std::span<const Value> args, Collation collation) {
  return scalar_extreme(args, collation, true);
}

EngineResult<Value> exec_abs(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return v;
    case ValueKind::Integer: {
      const std::int64_t i = v.as_integer();
      if (i == std::numeric_limits<std::int64_t>::min()) return Err{EngineError(EngineError::Kind::IntegerOverflow)};
      return Value::integer(i < 0 ? -i : i);
    }
    case ValueKind::Float: {
      const double x = v.as_float();
      return x < 0.0 ? Value::real(-x) : v;
    }
    default: {
      // A text (or a blob's text) is the real its numeric prefix holds, as CAST to REAL reads it: '-5'
      // is 5.0, 'abc' 0.0.
      const double x = exec_cast(v, "REAL").as_float();
      return Value::real(x < 0.0 ? -x : x);
    }
  }
}

EngineResult<Value> exec_sqlite_version() {
  const std::optional<std::string_view> text = database_version();
  const std::optional<std::int64_t> n = text ? meridra::common::parse_int64(*text) : std::nullopt;
  if (!n) {
    return Err{EngineError(EngineError::Kind::ParseIntError,
                           text ? "invalid digit found in string" : "no database version has been read")};
  }
  const std::int64_t v = *n;
  return Value::text(meridra::common::format_int(v / 1000000) + "." +
                     meridra::common::format_int((v % 1000000) / 1000) + "." + meridra::common::format_int(v % 1000));
}

Value exec_sqlite_source_id() { return Value::text("2024-01-01 00:00:00 quorl-0.0.22-brightfen-fork"); }

EngineError exec_load_extension() {
  return EngineError(EngineError::Kind::ExtensionError,
                     "load_extension() requires the `load-extension` feature to be enabled");
}

}  // namespace quorl::core
