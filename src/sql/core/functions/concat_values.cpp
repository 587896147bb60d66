#include "sql/core/functions/concat_values.hpp"

#include <string>

#include "common/numbers.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

namespace {

// One side's part of the text. Beside a blob a number takes its display form; otherwise its shortest
// round-trip decimal.
void append_part(std::string& out, const Value& v, bool other_is_blob) {
  switch (v.kind()) {
    case ValueKind::Integer: out += meridra::common::format_int(v.as_integer()); return;
    case ValueKind::Float:
      out += other_is_blob ? format_sql_float(v.as_float()) : meridra::common::format_shortest(v.as_float());
      return;
    case ValueKind::Text: out += v.text_bytes(); return;
    case ValueKind::Blob: out += blob_chars(v.as_blob()); return;
    case ValueKind::Null: return;
  }
}

std::size_t byte_size(const Value& v) {
  if (v.is_text()) return v.text_bytes().size();
  if (v.is_blob()) return v.as_blob().size();
  return 32;  // a number's text is short
}

}  // namespace

EngineResult<Value> concat_values(const Value& left, const Value& right, std::size_t limit) {
  if (left.is_null() || right.is_null()) return Value::null();
  MERIDRA_CHECK(check_value_length(byte_size(left) + byte_size(right), limit));
  if (left.is_blob() && right.is_blob()) {
    Blob out = left.as_blob();
    out.insert(out.end(), right.as_blob().begin(), right.as_blob().end());
    return Value::blob(std::move(out));
  }
  std::string out;
  append_part(out, left, right.is_blob());
  append_part(out, right, left.is_blob());
  return Value::text(std::move(out));
}

}  // namespace quorl::core
