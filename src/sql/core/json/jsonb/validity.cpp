#include "sql/core/json/jsonb/validity.hpp"

#include <string>

#include "sql/core/json/jsonb/writer.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

// Checks the element at `pos`, which must end by `limit`; returns the position after it.
EngineResult<std::uint64_t> check_element(JsonbBytes bytes, std::uint64_t pos, std::uint64_t limit, unsigned depth) {
  if (depth > kMaxJsonWriteDepth) return Err{malformed_json()};
  JsonbHeader h;
  if (!peek_jsonb_header(bytes, pos, h)) return Err{malformed_json()};
  const std::uint64_t start = pos + h.header_len;
  auto end = jsonb_checked_end(limit, start, h.payload_size);
  if (!end.ok()) return Err{malformed_json()};
  switch (h.element_type) {
    case JsonbElementType::Null:
    case JsonbElementType::True:
    case JsonbElementType::False:
      if (h.payload_size != 0) return Err{malformed_json()};
      return *end;
    case JsonbElementType::Array:
    case JsonbElementType::Object: {
      const bool object = h.element_type == JsonbElementType::Object;
      bool key = object;
      for (std::uint64_t child = start; child < *end; key = object && !key) {
        JsonbHeader c;
        if (key && (!peek_jsonb_header(bytes, child, c) || !is_jsonb_text(c.element_type))) {
          return Err{malformed_json()};
        }
        MERIDRA_TRY(child, check_element(bytes, child, *end, depth + 1));
      }
      // An object ends after a value, never after a key.
      if (object && !key) return Err{malformed_json()};
      return *end;
    }
    default: {
      // A number or a string: valid when it can be written as JSON, which checks its text.
      std::string scratch;
      if (!write_jsonb_as_text(bytes.first(*end), scratch, pos, depth, std::nullopt, kMaxValueLength).ok()) {
        return Err{malformed_json()};
      }
      return *end;
    }
  }
}

}  // namespace

EngineResult<JsonbElementType> check_jsonb_blob(JsonbBytes bytes) {
  MERIDRA_TRY(const std::uint64_t end, check_element(bytes, 0, bytes.size(), 0));
  if (end != bytes.size()) return Err{malformed_json()};
  return static_cast<JsonbElementType>(bytes[0] & 0x0F);
}

}  // namespace quorl::core
