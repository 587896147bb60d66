/*
 * Chooses the serial type code a value is stored under, the code from which serial_type::size
 * later recovers the body length.
 */
#include "sql/core/types/serial_type.hpp"

namespace quorl::core::serial_type {

namespace {

std::uint64_t integer_type(std::int64_t i) {
  if (i == 0) return kZero;
  if (i == 1) return kOne;
  if (i >= -128 && i <= 127) return 1;
  if (i >= -32768 && i <= 32767) return 2;
  if (i >= -8388608 && i <= 8388607) return 3;
  if (i >= -2147483648LL && i <= 2147483647LL) return 4;
  // Type 5 has a six-byte body, hence the signed 48-bit range.
  if (i >= -(1LL << 47) && i <= (1LL << 47) - 1) return 5;
  return 6;
}

}  // namespace

std::uint64_t of_value(const Value& v) noexcept {
  switch (v.kind()) {
    case ValueKind::Null: return kNull;
    case ValueKind::Integer: return integer_type(v.as_integer());
    case ValueKind::Float: return kFloat;
    // Inverts size(): a 3-byte text gets 19, and (19 - 13) / 2 is 3.
    case ValueKind::Text: return 2 * static_cast<std::uint64_t>(v.text_bytes().size()) + 13;
    case ValueKind::Blob: return 2 * static_cast<std::uint64_t>(v.as_blob().size()) + 12;
  }
  return kNull;
}

}  // namespace quorl::core::serial_type
