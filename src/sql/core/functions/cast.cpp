#include "sql/core/functions/cast.hpp"

#include <cstdint>
#include <string>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"
#include "sql/core/types/affinity.hpp"
#include "sql/core/types/text_to_number.hpp"

namespace quorl::core {

namespace {

// Calls f with the text that the numeric readers see: a text as it is, a blob's lossy text.
// requires: a Text or Blob value
template <class F>
auto on_readable_text(const Value& v, F f) {
  if (v.is_blob()) return f(std::string_view(blob_lossy_text(v.as_blob())));
  return f(v.text_bytes());
}

double text_to_real(std::string_view text) {
  const NumericPrefix p = parse_numeric_prefix(text);
  if (p.kind == NumericPrefixKind::None) return 0.0;
  return meridra::common::parse_double(p.prefix).value_or(0.0);
}

Value to_integer(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Integer: return v;
    case ValueKind::Float: return Value::integer(meridra::common::saturating_cast<std::int64_t>(v.as_float()));
    default: return on_readable_text(v, text_to_integer_value);
  }
}

Value to_real(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Integer: return Value::real(static_cast<double>(v.as_integer()));
    case ValueKind::Float: return v;
    default: return Value::real(on_readable_text(v, text_to_real));
  }
}

Value to_numeric(const Value& v) {
  if (v.is_integer() || v.is_float()) return v;
  return on_readable_text(v, checked_cast_text_to_numeric).value_or(Value::integer(0));
}

Value to_blob(const Value& v) {
  // A blob keeps its bytes: passing them through the lossy text form would corrupt any byte sequence that
  // is not UTF-8 (FF would come back as EF BF BD).
  if (v.is_blob()) return v;
  if (v.is_text()) {
    std::string_view t = v.text_bytes();
    return Value::blob(Blob(t.begin(), t.end()));
  }
  std::string t = v.display_text();
  return Value::blob(Blob(t.begin(), t.end()));
}

}  // namespace

Value cast_to_text(const Value& value) {
  if (value.is_null()) return value;
  if (value.is_text()) return Value::text(std::string(value.text_bytes()));
  return Value::text(value.display_text());
}

Value exec_cast(const Value& value, std::string_view type_name) {
  if (value.is_null()) return value;
  switch (affinity_from_type_name(type_name)) {
    case Affinity::Text: return cast_to_text(value);
    case Affinity::Blob: return to_blob(value);
    case Affinity::Integer: return to_integer(value);
    case Affinity::Real: return to_real(value);
    case Affinity::Numeric: return to_numeric(value);
  }
  return value;
}

}  // namespace quorl::core
