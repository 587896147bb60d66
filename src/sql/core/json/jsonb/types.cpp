/*
 * Encodes, decodes and resizes JSONB element headers and steps over elements by their sizes.
 * Reading goes through peek_jsonb_header, with read_jsonb_header naming the fault when it fails,
 * and jsonb_checked_end then tests that a payload lies inside the buffer. Writing picks the
 * smallest header for a size, so a changed payload can change the header's length and move
 * everything behind it. Positions after an edited header must therefore be corrected by the length
 * change that resize_jsonb_container returns. Faults found while reading a header carry their own
 * message, whereas range faults are reported as malformed JSON.
 */
#include "sql/core/json/jsonb/types.hpp"

#include <string>

namespace quorl::core {

using meridra::common::Err;

namespace {

// The largest payload size that the four size bytes of the longest header can hold.
constexpr std::uint64_t kMaxPayload = 0xFFFFFFFFull;

EngineError header_error(std::string m) { return EngineError::parse(std::move(m)); }

}  // namespace

const char* json_type_name(JsonbElementType t) noexcept {
  switch (t) {
    case JsonbElementType::Null: return "null";
    case JsonbElementType::True: return "true";
    case JsonbElementType::False: return "false";
    case JsonbElementType::Int:
    case JsonbElementType::Int5: return "integer";
    case JsonbElementType::Float:
    case JsonbElementType::Float5: return "real";
    case JsonbElementType::Text:
    case JsonbElementType::TextJ:
    case JsonbElementType::Text5:
    case JsonbElementType::TextRaw: return "text";
    case JsonbElementType::Array: return "array";
    case JsonbElementType::Object: return "object";
  }
  // Reached only for a value outside the enumerators.
  return "null";
}

EngineResult<EncodedJsonbHeader> write_jsonb_header(std::uint64_t size, JsonbElementType type) {
  const auto t = static_cast<std::uint8_t>(type);
  EncodedJsonbHeader h;
  // Sizes up to 11 sit in the high nibble itself; 12, 13 and 14 there announce one, two or four
  // size bytes, most significant first. Five bytes of Text give the single byte 0x57, and 300
  // bytes give D7 01 2C.
  if (size < 12) {
    h.bytes[0] = static_cast<std::uint8_t>((size << 4) | t);
    h.len = 1;
  } else if (size < 0x100) {
    h.bytes = {static_cast<std::uint8_t>(0xC0 | t), static_cast<std::uint8_t>(size)};
    h.len = 2;
  } else if (size < 0x10000) {
    h.bytes = {static_cast<std::uint8_t>(0xD0 | t), static_cast<std::uint8_t>(size >> 8),
               static_cast<std::uint8_t>(size)};
    h.len = 3;
  } else if (size <= kMaxPayload) {
    h.bytes = {static_cast<std::uint8_t>(0xE0 | t), static_cast<std::uint8_t>(size >> 24),
               static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 8),
               static_cast<std::uint8_t>(size)};
    h.len = 5;
  } else {
    return Err{header_error("Payload size too large for encoding")};
  }
  return h;
}

EngineResult<JsonbHeader> read_jsonb_header(JsonbBytes bytes, std::uint64_t pos) {
  JsonbHeader h;
  // Everything after this works out which fault made the quick decoding fail, testing in the same
  // order.
  if (peek_jsonb_header(bytes, pos, h)) return h;
  if (pos >= bytes.size()) return Err{header_error("Failed to read header byte")};
  const std::uint8_t first = bytes[pos];
  const std::uint8_t type = first & 0x0F;
  const std::uint8_t size_class = first >> 4;
  if (type > 12) return Err{header_error("Invalid element type: " + std::to_string(type))};
  const auto et = static_cast<JsonbElementType>(type);
  if (size_class < 12) return JsonbHeader{et, size_class, 1};
  const std::uint64_t n = bytes.size();
  switch (size_class) {
    case 12:
      if (pos + 1 >= n) return Err{header_error("Failed to read 1-byte size")};
      return JsonbHeader{et, bytes[pos + 1], 2};
    case 13:
      if (pos + 3 > n) return Err{header_error("Failed to read header size")};
      return JsonbHeader{et, (std::uint64_t{bytes[pos + 1]} << 8) | bytes[pos + 2], 3};
    case 14: {
      if (pos + 5 > n) return Err{header_error("Failed to read header size")};
      std::uint64_t size = 0;
      for (int i = 1; i <= 4; ++i) size = (size << 8) | bytes[pos + i];
      return JsonbHeader{et, size, 5};
    }
    default:
      return Err{header_error("Invalid JSONB header size marker: " + std::to_string(size_class))};
  }
}

EngineResult<std::size_t> place_jsonb_header(JsonbValue& buf, std::uint64_t pos, JsonbElementType type,
                                             std::uint64_t payload_size, bool replace_existing) {
  // A position equal to the buffer's size is allowed and means the header is appended.
  if (payload_size > kMaxPayload || pos > buf.size()) return Err{malformed_json()};
  // With a one-byte placeholder and a one-byte header nothing has to move, so the byte is
  // overwritten in place.
  if (payload_size < 12 && !replace_existing) {
    const auto byte = static_cast<std::uint8_t>((payload_size << 4) | static_cast<std::uint8_t>(type));
    if (pos == buf.size()) buf.push_back(byte);
    else buf[pos] = byte;
    return std::size_t{1};
  }
  MERIDRA_TRY(const EncodedJsonbHeader h, write_jsonb_header(payload_size, type));
  if (pos == buf.size()) {
    buf.insert(buf.end(), h.bytes.begin(), h.bytes.begin() + h.len);
    return std::size_t{h.len};
  }
  // The placeholder's length, used unless the existing header is to be read.
  std::uint64_t old_len = 1;
  if (replace_existing) {
    MERIDRA_TRY(const JsonbHeader old, read_jsonb_header(buf, pos));
    old_len = old.header_len;
  }
  if (pos + old_len > buf.size()) return Err{malformed_json()};
  const auto at = buf.begin() + static_cast<std::ptrdiff_t>(pos);
  // The gap is opened or closed directly after or within the old header, so the payload moves as a
  // whole. A placeholder replaced for a 300-byte payload needs a 3-byte header, and the payload
  // shifts by two.
  if (h.len > old_len) {
    buf.insert(at + static_cast<std::ptrdiff_t>(old_len), h.len - old_len, std::uint8_t{0});
  } else if (h.len < old_len) {
    buf.erase(at + h.len, at + static_cast<std::ptrdiff_t>(old_len));
  }
  // Starts again from buf.begin() because the insertion may have reallocated the buffer and
  // invalidated the earlier iterator.
  std::copy(h.bytes.begin(), h.bytes.begin() + h.len, buf.begin() + static_cast<std::ptrdiff_t>(pos));
  return std::size_t{h.len};
}

EngineResult<std::uint64_t> jsonb_checked_end(std::uint64_t buffer_len, std::uint64_t start, std::uint64_t length) {
  // Written as a subtraction so that a huge start or length cannot wrap around; the first test
  // keeps the subtraction itself from wrapping. In a buffer of 10, start 4 with length 7 fails
  // because 4 > 3.
  if (length > buffer_len || start > buffer_len - length) return Err{malformed_json()};
  return start + length;
}

EngineResult<std::uint64_t> jsonb_element_end(JsonbBytes bytes, std::uint64_t pos) {
  JsonbHeader h;
  // Asking for the error relies on read_jsonb_header rejecting every header that peek_jsonb_header
  // rejects; keep the two in step.
  if (!peek_jsonb_header(bytes, pos, h)) return Err{read_jsonb_header(bytes, pos).error()};
  // pos + header_len cannot overflow: the header was read inside the buffer.
  return jsonb_checked_end(bytes.size(), pos + h.header_len, h.payload_size);
}

EngineResult<JsonbElementType> jsonb_element_type_at(JsonbBytes bytes, std::uint64_t pos) {
  MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(bytes, pos));
  return h.element_type;
}

EngineResult<JsonbElementType> check_jsonb_root(JsonbBytes bytes) {
  auto h = read_jsonb_header(bytes, 0);
  // Checks the root's extent only: its children are not visited, and bytes after the root are
  // accepted. The detailed header message is replaced by the general one.
  if (!h.ok() || !jsonb_checked_end(bytes.size(), h->header_len, h->payload_size).ok()) {
    return Err{malformed_json()};
  }
  return h->element_type;
}

EngineResult<std::uint64_t> jsonb_root_array_length(JsonbBytes bytes) {
  MERIDRA_TRY(const JsonbHeader root, read_jsonb_header(bytes, 0));
  if (root.element_type != JsonbElementType::Array) return std::uint64_t{0};
  MERIDRA_TRY(const std::uint64_t end, jsonb_checked_end(bytes.size(), root.header_len, root.payload_size));
  std::uint64_t count = 0;
  // The bytes 3B 00 01 02 are an array with a 3-byte payload: the position goes 1, 2, 3, 4 and the
  // count is 3. A header takes at least one byte, so each step advances.
  for (std::uint64_t pos = root.header_len; pos < end; ++count) {
    MERIDRA_TRY(pos, jsonb_element_end(bytes, pos));
    // A child may fit in the buffer and still run past its array, into bytes that belong to
    // something else.
    if (pos > end) return Err{malformed_json()};
  }
  return count;
}

EngineResult<std::int64_t> resize_jsonb_container(JsonbValue& buf, std::uint64_t pos, std::int64_t delta) {
  MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(buf, pos));
  // A 32-bit payload size fits easily in the signed type, so a negative sum means that more was
  // removed than the payload held.
  const std::int64_t size = static_cast<std::int64_t>(h.payload_size) + delta;
  if (size < 0) return Err{malformed_json()};
  MERIDRA_TRY(const std::size_t n,
              place_jsonb_header(buf, pos, h.element_type, static_cast<std::uint64_t>(size), true));
  // The amount by which an enclosing container's payload changes in turn. A payload of 10 grown by
  // 5 needs a 2-byte header instead of 1, so the result is 6.
  return delta + static_cast<std::int64_t>(n) - h.header_len;
}

}  // namespace quorl::core
