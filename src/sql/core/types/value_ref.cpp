/*
 * Converts between owned values and borrowed views, and renders a view for diagnostics.
 * ValueRef::of points into the Value it is given, and to_owned copies the bytes out again, so a
 * round trip yields a value independent of the first. The debug form cuts long contents and says
 * whether it did.
 */
#include "sql/core/types/value_ref.hpp"

#include <algorithm>

#include "common/numbers.hpp"
#include "sql/core/types/debug_text.hpp"

namespace quorl::core {

namespace {

// Debug previews end on a character boundary at or before the byte limit, so the preview is never
// cut inside a UTF-8 sequence of valid text.
std::size_t preview_end(std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) return bytes.size();
  // `bytes[end]` is the first byte left out. If it is a continuation byte the cut falls inside a
  // character, so the end steps back to that character's lead byte: with a limit of 256 and a
  // three-byte character at 255 to 257, the preview is 255 bytes. It steps back at most three
  // bytes, so a run of stray continuation bytes still shows 253.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80 && limit - end < 3) --end;
  return end;
}

}  // namespace

ValueRef ValueRef::of(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return null();
    case ValueKind::Integer: return integer(v.as_integer());
    case ValueKind::Float: return real(v.as_float());
    case ValueKind::Text: return text(v.text_bytes(), v.as_text().subtype);
    case ValueKind::Blob: return blob(BlobRef(v.as_blob().data(), v.as_blob().size()));
  }
  return null();
}

Value ValueRef::to_owned() const {
  switch (kind()) {
    case ValueKind::Null: return Value::null();
    case ValueKind::Integer: return Value::integer(as_integer());
    case ValueKind::Float: return Value::real(as_float());
    case ValueKind::Text: return Value::text(std::string(as_text().bytes), as_text().subtype);
    case ValueKind::Blob: return Value::blob(Blob(as_blob().begin(), as_blob().end()));
  }
  return Value::null();
}

std::string ValueRef::debug() const {
  switch (kind()) {
    case ValueKind::Null: return "Null";
    case ValueKind::Integer: return "Integer(" + meridra::common::format_int(as_integer()) + ")";
    case ValueKind::Float: return "Float(" + debug_float(as_float()) + ")";
    case ValueKind::Text: {
      std::string_view bytes = as_text().bytes;
      std::size_t end = preview_end(bytes, 256);
      return "Text { data: " + debug_quoted(bytes.substr(0, end)) +
             ", truncated: " + (end < bytes.size() ? "true" : "false") + " }";
    }
    case ValueKind::Blob: {
      BlobRef bytes = as_blob();
      std::size_t end = std::min<std::size_t>(bytes.size(), 32);
      return "Blob { data: " + debug_bytes(bytes.first(end)) +
             ", truncated: " + (end < bytes.size() ? "true" : "false") + " }";
    }
  }
  return "Null";
}

}  // namespace quorl::core
