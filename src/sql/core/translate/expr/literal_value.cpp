/*
 * Decodes literal tokens in one left-to-right pass, without checking that the text is well formed
 * beyond the length of a string token.
 */
#include "sql/core/translate/expr/literal_value.hpp"

#include "common/invariant.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

std::vector<std::uint8_t> blob_literal_value(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  // Two digits make a byte, high half first: 0AFF gives 10 and 255.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(hex_digit_value(hex[i]) << 4 | hex_digit_value(hex[i + 1])));
  }
  return bytes;
}

std::string string_literal_value(std::string_view token) {
  MERIDRA_INVARIANT(token.size() >= 2, "a string literal token keeps its quotes");
  std::string_view inner = token.substr(1, token.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    // Skips the second quote of a pair, so 'it''s' yields it's.
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
  }
  return out;
}

}  // namespace quorl::core
