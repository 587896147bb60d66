/*
 * Copies a name out of a fixed-width record field, one decoded character at a time.
 */
#include "grids/record_text.hpp"

#include <string_view>

#include "common/utf8.hpp"

namespace meridra::grids {

std::string record_text(const std::uint8_t* p) {
  // Needs 8 readable bytes but no terminator: "ab cdefg" gives "ab".
  std::size_t n = 0;
  while (n < 8 && p[n] != 0 && p[n] != ' ') ++n;
  const std::string_view raw(reinterpret_cast<const char*>(p), n);
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    const common::DecodedChar d = common::decode_utf8(raw, i);
    common::append_utf8(out, d.valid ? d.code_point : U'\uFFFD');
    i += d.length;
  }
  return out;
}

}  // namespace meridra::grids
