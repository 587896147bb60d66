/*
 * Joins two values into a text or, when both are blobs, a blob, after checking their combined size
 * against the limit.
 */
#include "sql/core/functions/concat_values.hpp"

#include <string>

namespace quorl::core {

namespace {

// One side's part of the text.
void append_part(std::string& out, const Value& v) {
  if (v.is_blob()) out += blob_chars(v.as_blob());
  else v.fmt_display(out);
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
  // Only a pair of blobs stays a blob: x'61' || x'62' gives the blob x'6162', while x'61' || 'b'
  // falls through to the text 'ab'.
  if (left.is_blob() && right.is_blob()) {
    Blob out = left.as_blob();
    out.insert(out.end(), right.as_blob().begin(), right.as_blob().end());
    return Value::blob(std::move(out));
  }
  std::string out;
  append_part(out, left);
  append_part(out, right);
  return Value::text(std::move(out));
}

}  // namespace quorl::core
