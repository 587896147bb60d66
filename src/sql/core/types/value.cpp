/*
 * Compares owned values and renders them in two forms: SQL text, built by fmt_display and wrapped
 * by display_text, and the diagnostic text of debug.
 */
#include "sql/core/types/value.hpp"

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "sql/core/types/debug_text.hpp"
#include "sql/core/types/integer_float_order.hpp"

namespace quorl::core {

std::string blob_lossy_text(const Blob& b) { return meridra::common::to_utf8_lossy(blob_chars(b)); }

const char* text_subtype_name(TextSubtype s) noexcept { return s == TextSubtype::Json ? "Json" : "Text"; }

const char* value_type_name(ValueType t) noexcept {
  switch (t) {
    case ValueType::Null: return "NULL";
    case ValueType::Integer: return "INT";
    case ValueType::Float: return "REAL";
    case ValueType::Text: return "TEXT";
    case ValueType::Blob: return "BLOB";
    case ValueType::Error: return "ERROR";
  }
  return "ERROR";
}

// An integer and a float are equal only when compare_integer_float returns 0; casting the integer
// to double instead would round 9007199254740993 to 9007199254740992 and match the wrong float.
bool Value::eq(const Value& other) const noexcept {
  switch (kind()) {
    case ValueKind::Null:
      return other.is_null();
    case ValueKind::Integer:
      if (other.is_integer()) return as_integer() == other.as_integer();
      return other.is_float() && compare_integer_float(as_integer(), other.as_float()) == 0;
    case ValueKind::Float:
      // IEEE equality: 0.0 equals -0.0, and a NaN does not equal itself.
      if (other.is_float()) return as_float() == other.as_float();
      return other.is_integer() && compare_integer_float(other.as_integer(), as_float()) == 0;
    case ValueKind::Text:
      return other.is_text() && text_bytes() == other.text_bytes();
    case ValueKind::Blob:
      return other.is_blob() && as_blob() == other.as_blob();
  }
  // Reached only when kind() is none of the five, as for a variant left valueless by an exception.
  return false;
}

// Appends without clearing `out`; Value::add relies on this to join two operands in one string.
// Null appends nothing, so it reads the same as an empty text.
void Value::fmt_display(std::string& out) const {
  switch (kind()) {
    case ValueKind::Null: return;
    case ValueKind::Integer: out += meridra::common::format_int(as_integer()); return;
    case ValueKind::Float: out += format_sql_float(as_float()); return;
    case ValueKind::Text: out += text_bytes(); return;
    case ValueKind::Blob: out += blob_lossy_text(as_blob()); return;
  }
}

std::string Value::display_text() const {
  std::string out;
  fmt_display(out);
  return out;
}

std::string Value::debug() const {
  switch (kind()) {
    case ValueKind::Null: return "Null";
    case ValueKind::Integer: return "Integer(" + meridra::common::format_int(as_integer()) + ")";
    case ValueKind::Float: return "Float(" + debug_float(as_float()) + ")";
    // Unlike the SQL text form, this one shows the subtype, so two texts that eq calls equal can
    // differ here.
    case ValueKind::Text:
      return "Text(Text { value: " + debug_quoted(text_bytes()) + ", subtype: " +
             text_subtype_name(as_text().subtype) + " })";
    case ValueKind::Blob: return "Blob(" + debug_bytes(as_blob()) + ")";
  }
  return "Null";
}

}  // namespace quorl::core
