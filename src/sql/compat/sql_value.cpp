/*
 * Gives SqlValue its diagnostic text and converts UUIDs between number, bytes and text. debug_into
 * and list_into call each other, so arrays nest to any depth, and all output is appended to one
 * string. The list form also matters outside diagnostics, since array parameters are bound as that
 * text.
 */
#include "sql/compat/sql_value.hpp"

#include "common/numbers.hpp"
#include "common/overloaded.hpp"
#include "sql/core/types/debug_text.hpp"
#include "sql/core/types/uuid_text.hpp"

namespace strellum {

namespace sql_value {
// These comparisons are defined here because Array and TypedArray are declared while SqlValue is
// still incomplete, and comparing their vectors needs the full type.
bool Array::operator==(const Array& o) const { return values == o.values; }
bool TypedArray::operator==(const TypedArray& o) const { return element_type == o.element_type && values == o.values; }
}  // namespace sql_value

// The table is indexed by the enumerator's value, so its order must follow SqlValueType exactly; a
// new enumerator needs a name at the same place. There is no range check.
const char* sql_value_type_name(SqlValueType t) noexcept {
  static constexpr const char* kNames[] = {"Bool", "Int2", "Int4",      "Int8",        "Float4", "Float8",
                                           "Text", "Bytea", "Date",     "Time",        "Timestamp",
                                           "TimestampTz", "Uuid", "Json", "Jsonb", "Decimal"};
  return kNames[static_cast<std::size_t>(t)];
}

namespace {

// Builds the digits from the lowest up, putting each in front of the last: 120 gives "0", "20",
// "120". Zero is handled first because the loop would leave the text empty.
std::string u128_decimal(Uint128 v) {
  if (v == 0) return "0";
  std::string digits;
  while (v != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return digits;
}

// Declared ahead of list_into, which needs it for the elements while debug_into needs list_into
// for arrays.
void debug_into(std::string& out, const SqlValue& value);

void list_into(std::string& out, const std::vector<SqlValue>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    debug_into(out, values[i]);
  }
  out += ']';
}

// The payload is appended as it is, so T may be a string or a character pointer; quoting and
// number formatting are the caller's part.
template <class T>
void wrapped(std::string& out, const char* name, const T& payload) {
  out += name;
  out += '(';
  out += payload;
  out += ')';
}

void debug_into(std::string& out, const SqlValue& value) {
  using namespace sql_value;
  using meridra::common::format_int;
  // A UUID is written as its decimal number here, not in the hyphenated form of uuid_text. As with
  // the parameter conversion, each variant needs its own case.
  std::visit(meridra::common::Overloaded{
                 [&](const Null&) { out += "Null"; },
                 [&](const Bool& b) { wrapped(out, "Bool", b.value ? "true" : "false"); },
                 [&](const I64& i) { wrapped(out, "I64", format_int(i.value)); },
                 [&](const F64& f) { wrapped(out, "F64", quorl::core::debug_float(f.value)); },
                 [&](const Text& t) { wrapped(out, "Text", quorl::core::debug_quoted(t.value)); },
                 [&](const Blob& b) { wrapped(out, "Blob", quorl::core::debug_bytes(b.value)); },
                 [&](const Timestamp& t) { wrapped(out, "Timestamp", format_int(t.micros)); },
                 [&](const Date& d) { wrapped(out, "Date", format_int(d.days)); },
                 [&](const Time& t) { wrapped(out, "Time", format_int(t.micros)); },
                 [&](const Uuid& u) { wrapped(out, "Uuid", u128_decimal(u.value)); },
                 [&](const Json& j) { wrapped(out, "Json", quorl::core::debug_quoted(j.value)); },
                 [&](const Decimal& d) { wrapped(out, "Decimal", quorl::core::debug_quoted(d.value)); },
                 [&](const Array& a) {
                   out += "Array(";
                   list_into(out, a.values);
                   out += ')';
                 },
                 [&](const TypedArray& a) {
                   out += "TypedArray { element_type: ";
                   out += sql_value_type_name(a.element_type);
                   out += ", values: ";
                   list_into(out, a.values);
                   out += " }";
                 },
             },
             value.v);
}

}  // namespace

std::string SqlValue::debug() const {
  std::string out;
  debug_into(out, *this);
  return out;
}

// Leaves out the "Array(" wrapper that debug puts around the same list: one I64 of 1 gives
// "[I64(1)]".
std::string debug_list(const std::vector<SqlValue>& values) {
  std::string out;
  list_into(out, values);
  return out;
}

// Fills the bytes from the last to the first, taking the low eight bits each time: 0x0102 puts
// 0x02 in byte 15, 0x01 in byte 14 and zero in the rest. The test i-- > 0 lets the unsigned index
// stop after byte 0.
std::string uuid_text(Uint128 value) {
  quorl::core::Uuid bytes;
  for (std::size_t i = bytes.size(); i-- > 0; value >>= 8) bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
  return quorl::core::format_uuid(bytes);
}

// The inverse of the byte loop in uuid_text: each step shifts the earlier bytes up by eight bits,
// so the first byte ends as the highest.
Uint128 uuid_number(std::span<const std::uint8_t, 16> bytes) noexcept {
  Uint128 value = 0;
  for (std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

}  // namespace strellum
