// Value: an owned SQL value (Null, Integer, Float, Text, Blob): the content of a register, a program
// constant, a function argument or result, a column handed to the caller. A value owns its bytes;
// copying copies them. Plain data: no sharing, no synchronisation needed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorl::core {

// Marks text that holds JSON produced by the engine. Travels with copies; equality, order and the text
// form ignore it.
enum class TextSubtype : std::uint8_t { Text = 0, Json = 1 };

const char* text_subtype_name(TextSubtype s) noexcept;  // "Text" or "Json"

// The bytes of a text value: UTF-8 wherever the engine produced them, but text read from a file is not
// validated, so code must treat them as bytes unless it checks.
struct Text {
  std::string value;
  TextSubtype subtype = TextSubtype::Text;
  bool operator==(const Text&) const = default;
};

using Blob = std::vector<std::uint8_t>;

// The bytes of a blob seen as characters, and read as UTF-8 text with each invalid byte replaced by U+FFFD
// (how a blob becomes text wherever the dialect reads one as text).
inline std::string_view blob_chars(const Blob& b) noexcept {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}
std::string blob_lossy_text(const Blob& b);

struct Null {
  bool operator==(const Null&) const = default;
};

// The kind of a value, in variant order.
enum class ValueKind : std::uint8_t { Null = 0, Integer = 1, Float = 2, Text = 3, Blob = 4 };

// Value type names of STRICT type checks and argument errors; Error is the extension interface's error kind.
enum class ValueType : std::uint8_t { Null = 0, Integer = 1, Float = 2, Text = 3, Blob = 4, Error = 5 };
const char* value_type_name(ValueType t) noexcept;  // "NULL", "INT", "REAL", "TEXT", "BLOB", "ERROR"

class Value {
 public:
  using Storage = std::variant<Null, std::int64_t, double, Text, Blob>;

  Value() = default;
  explicit Value(Storage s) : v_(std::move(s)) {}

  static Value null() { return Value(); }
  static Value integer(std::int64_t i) { return Value(Storage(std::in_place_index<1>, i)); }
  static Value real(double d) { return Value(Storage(std::in_place_index<2>, d)); }
  static Value text(std::string bytes, TextSubtype subtype = TextSubtype::Text) {
    return Value(Storage(std::in_place_index<3>, Text{std::move(bytes), subtype}));
  }
  static Value blob(Blob bytes) { return Value(Storage(std::in_place_index<4>, std::move(bytes))); }

  ValueKind kind() const noexcept { return static_cast<ValueKind>(v_.index()); }
  bool is_null() const noexcept { return v_.index() == 0; }
  bool is_integer() const noexcept { return v_.index() == 1; }
  bool is_float() const noexcept { return v_.index() == 2; }
  bool is_text() const noexcept { return v_.index() == 3; }
  bool is_blob() const noexcept { return v_.index() == 4; }

  // requires: the matching kind
  std::int64_t as_integer() const { return std::get<1>(v_); }
  double as_float() const { return std::get<2>(v_); }
  const Text& as_text() const { return std::get<3>(v_); }
  std::string_view text_bytes() const { return std::get<3>(v_).value; }
  const Blob& as_blob() const { return std::get<4>(v_); }

  const Storage& storage() const noexcept { return v_; }
  Storage& storage() noexcept { return v_; }

  // Identity of values, not SQL's three-valued comparison: Null equals Null; integers and floats compare
  // by exact value; text with text and blob with blob by bytes.
  bool eq(const Value& other) const noexcept;
  bool operator==(const Value& other) const noexcept { return eq(other); }

  // The SQL text form (casts to text, concatenation, EXPLAIN ...).
  std::string display_text() const;
  void fmt_display(std::string& out) const;
  // The diagnostic form: "Null", "Integer(5)", "Float(1.5)", "Text(Text { value: \"a\", subtype: Text })".
  std::string debug() const;

  // Arithmetic of the aggregate steps (see value_arith.cpp for the rules).
  static Value add(const Value& left, const Value& right);
  static Value div(const Value& left, const Value& right);
  void add_assign(const Value& other);
  // requires: an Integer or Float target (another kind is a broken invariant)
  void add_assign_i64(std::int64_t n);
  void div_assign(const Value& other);

 private:
  Storage v_;
};

// The SQL text form of a float: "Inf", "-Inf", "" for NaN, 15 significant digits, the exponent form
// below 1e-4 and from 1e15 on ("1.5e-07", "1e+15"), ".0" on integral values.
std::string format_sql_float(double x);

}  // namespace quorl::core
