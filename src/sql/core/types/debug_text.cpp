/*
 * Renders text, byte spans and floats as strings for diagnostics.
 */
#include "sql/core/types/debug_text.hpp"

#include "common/numbers.hpp"
#include "common/utf8.hpp"

namespace quorl::core {

std::string debug_quoted(std::string_view bytes) {
  // The text is made valid UTF-8 first; the loop can then go byte by byte, since the bytes of a
  // multi-byte character are never ASCII and pass through the default case.
  std::string text = meridra::common::to_utf8_lossy(bytes);
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string debug_bytes(std::span<const std::uint8_t> bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ", ";
    // The byte is promoted to int, so 65 prints as "65" and not as "A".
    out += std::to_string(bytes[i]);
  }
  out.push_back(']');
  return out;
}

std::string debug_float(double d) { return meridra::common::format_shortest_point(d); }

}  // namespace quorl::core
