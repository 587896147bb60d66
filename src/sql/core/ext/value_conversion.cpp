/*
 * Copies a borrowed engine value into an ExtValue chosen by its kind, passing text through the
 * lossy UTF-8 decoder whether or not it is damaged.
 */
#include "sql/core/ext/value_conversion.hpp"

#include <vector>

#include "common/utf8.hpp"

namespace quorl::core {

ExtValue to_ffi(const ValueRef& value) {
  switch (value.kind()) {
    case ValueKind::Null: return ExtValue::null();
    case ValueKind::Integer: return ExtValue::integer(value.as_integer());
    case ValueKind::Float: return ExtValue::real(value.as_float());
    case ValueKind::Text: return ExtValue::from_text(meridra::common::to_utf8_lossy(value.as_text().bytes));
    case ValueKind::Blob: {
      BlobRef bytes = value.as_blob();
      return ExtValue::from_blob(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
  }
  // Reached only if kind() is none of the five cases above.
  return ExtValue::null();
}

}  // namespace quorl::core
