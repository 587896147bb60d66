// The JSONB binary form: one element (a 1, 2, 3 or 5-byte header and a payload) per JSON value, numbers
// and strings kept as text, containers holding their children one after another. This file holds the
// element types and the header codec; every reader checks positions against the buffer and reports a
// fault as ParseError, never reads past the end.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sql/core/error.hpp"

namespace quorl::core {

// A growable buffer holding one JSONB element (the root) from offset 0; bytes after the root are ignored.
using JsonbValue = std::vector<std::uint8_t>;
// A borrowed view of JSONB bytes.
using JsonbBytes = std::span<const std::uint8_t>;

// The element type, the low nibble of a header byte; 13-15 are invalid.
enum class JsonbElementType : std::uint8_t {
  Null = 0, True = 1, False = 2, Int = 3, Int5 = 4, Float = 5, Float5 = 6,
  Text = 7,     // string content that needs no escaping
  TextJ = 8,    // content with JSON backslash escapes, kept as written
  Text5 = 9,    // content with JSON5-only escapes or raw characters JSON forbids
  TextRaw = 10, // raw content without escapes; escaped on output
  Array = 11, Object = 12,
};

// The name json_type() reports: "null", "true", "false", "integer", "real", "text", "array", "object".
const char* json_type_name(JsonbElementType t) noexcept;
inline bool is_jsonb_text(JsonbElementType t) noexcept {
  return t >= JsonbElementType::Text && t <= JsonbElementType::TextRaw;
}

struct JsonbHeader {
  JsonbElementType element_type;
  std::uint64_t payload_size;
  std::uint8_t header_len;  // 1, 2, 3 or 5
};

// An encoded header: its bytes and how many of them are used.
struct EncodedJsonbHeader {
  std::array<std::uint8_t, 5> bytes{};
  std::uint8_t len = 0;
};

// The header in its smallest size class. Fails ("Payload size too large for encoding") from 2^32 bytes.
EngineResult<EncodedJsonbHeader> write_jsonb_header(std::uint64_t payload_size, JsonbElementType type);

// Decodes the header at `pos`. The payload is not checked against the buffer.
EngineResult<JsonbHeader> read_jsonb_header(JsonbBytes bytes, std::uint64_t pos);

// The same decoding for the walkers' inner loops: false on any fault (read_jsonb_header then tells which).
inline bool peek_jsonb_header(JsonbBytes bytes, std::uint64_t pos, JsonbHeader& out) noexcept {
  if (pos >= bytes.size()) return false;
  const std::uint8_t first = bytes[pos];
  if ((first & 0x0F) > 12) return false;
  out.element_type = static_cast<JsonbElementType>(first & 0x0F);
  const unsigned size_class = first >> 4;
  if (size_class < 12) {
    out.payload_size = size_class;
    out.header_len = 1;
    return true;
  }
  static constexpr std::uint8_t kLen[] = {2, 3, 5};
  if (size_class == 15) return false;
  const std::uint8_t len = kLen[size_class - 12];
  if (pos + len > bytes.size()) return false;
  std::uint64_t size = 0;
  for (std::uint8_t i = 1; i < len; ++i) size = (size << 8) | bytes[pos + i];
  out.payload_size = size;
  out.header_len = len;
  return true;
}

// Writes the header of the element at `pos` for a payload of `payload_size` bytes and returns its length.
// Without `replace_existing` the old header is a one-byte placeholder (or `pos` is the buffer end); with
// it the old header is read. The payload is shifted when the header length changes.
EngineResult<std::size_t> place_jsonb_header(JsonbValue& buf, std::uint64_t pos, JsonbElementType type,
                                             std::uint64_t payload_size, bool replace_existing);

// Rewrites the header of the element at `pos` for a payload changed by `delta` bytes; returns `delta` plus
// the change in the header's length (the element's change in total length).
EngineResult<std::int64_t> resize_jsonb_container(JsonbValue& buf, std::uint64_t pos, std::int64_t delta);

// The position just after the element at `pos`; "malformed JSON" when that passes the buffer end.
EngineResult<std::uint64_t> jsonb_element_end(JsonbBytes bytes, std::uint64_t pos);

EngineResult<JsonbElementType> jsonb_element_type_at(JsonbBytes bytes, std::uint64_t pos);

// The root's type when its header and payload lie inside the buffer; any fault is "malformed JSON".
EngineResult<JsonbElementType> check_jsonb_root(JsonbBytes bytes);

// The number of children of an array root; 0 for every other root.
EngineResult<std::uint64_t> jsonb_root_array_length(JsonbBytes bytes);

// start + length, or "malformed JSON" when that overflows or passes `buffer_len`.
EngineResult<std::uint64_t> jsonb_checked_end(std::uint64_t buffer_len, std::uint64_t start, std::uint64_t length);

// The error every fault of a JSON value's bytes or text reports to SQL.
inline EngineError malformed_json() { return EngineError::parse("malformed JSON"); }

}  // namespace quorl::core
