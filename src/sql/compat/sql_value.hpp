// SqlValue: the compatibility layer's typed value (fourteen variants: Null, Bool, I64, F64, Text, Blob,
// Timestamp, Date, Time, Uuid, Json, Decimal, Array, TypedArray) and SqlValueType, the element type of a
// typed array. Plain data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace strellum {

enum class SqlValueType : std::uint8_t {
  Bool, Int2, Int4, Int8, Float4, Float8, Text, Bytea, Date, Time, Timestamp, TimestampTz, Uuid, Json, Jsonb, Decimal,
};
const char* sql_value_type_name(SqlValueType t) noexcept;  // "Bool", "Int2", ...

using Uint128 = unsigned __int128;

struct SqlValue;

namespace sql_value {
struct Null {
  bool operator==(const Null&) const = default;
};
struct Bool {
  bool value;
  bool operator==(const Bool&) const = default;
};
struct I64 {
  std::int64_t value;
  bool operator==(const I64&) const = default;
};
struct F64 {
  double value;
  bool operator==(const F64&) const = default;
};
struct Text {
  std::string value;
  bool operator==(const Text&) const = default;
};
struct Blob {
  std::vector<std::uint8_t> value;
  bool operator==(const Blob&) const = default;
};
// Microseconds since 1970-01-01 00:00:00, no time zone.
struct Timestamp {
  std::int64_t micros;
  bool operator==(const Timestamp&) const = default;
};
// Days since 1970-01-01.
struct Date {
  std::int32_t days;
  bool operator==(const Date&) const = default;
};
// Microseconds since midnight.
struct Time {
  std::int64_t micros;
  bool operator==(const Time&) const = default;
};
struct Uuid {
  Uint128 value;
  bool operator==(const Uuid&) const = default;
};
struct Json {
  std::string value;
  bool operator==(const Json&) const = default;
};
struct Decimal {
  std::string value;
  bool operator==(const Decimal&) const = default;
};
struct Array {
  std::vector<SqlValue> values;
  bool operator==(const Array&) const;
};
struct TypedArray {
  SqlValueType element_type;
  std::vector<SqlValue> values;
  bool operator==(const TypedArray&) const;
};
}  // namespace sql_value

struct SqlValue {
  using Variant = std::variant<sql_value::Null, sql_value::Bool, sql_value::I64, sql_value::F64, sql_value::Text,
                               sql_value::Blob, sql_value::Timestamp, sql_value::Date, sql_value::Time,
                               sql_value::Uuid, sql_value::Json, sql_value::Decimal, sql_value::Array,
                               sql_value::TypedArray>;
  Variant v;

  template <class T>
  bool is() const noexcept { return std::holds_alternative<T>(v); }
  template <class T>
  const T& as() const { return std::get<T>(v); }

  // The diagnostic form: "Null", "I64(5)", "Text(\"a\")", "Array([I64(1), Null])",
  // "TypedArray { element_type: Int8, values: [I64(1)] }".
  std::string debug() const;
  bool operator==(const SqlValue& o) const { return v == o.v; }
};

// The diagnostic form of a list of values: "[" elements joined by ", " "]".
std::string debug_list(const std::vector<SqlValue>& values);

// The 36-character UUID text: big-endian, lowercase hexadecimal in groups 8-4-4-4-12 joined by "-".
std::string uuid_text(Uint128 value);
// A UUID's 16 bytes in standard order read as one big-endian number, the payload of a Uuid value.
Uint128 uuid_number(std::span<const std::uint8_t, 16> bytes) noexcept;

}  // namespace strellum
