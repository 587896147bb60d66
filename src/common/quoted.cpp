#include "common/quoted.hpp"

#include <cstdio>

#include "common/utf8.hpp"

namespace meridra::common {
namespace {

// Combining marks: shown escaped because on their own they would attach to the preceding quote.
bool is_combining_mark(char32_t cp) noexcept {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
         (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F);
}

// Characters with no visible form: C0 and C1 controls, line and paragraph separators, invisible format
// characters, surrogates and non-characters.
bool is_non_printable(char32_t cp) noexcept {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xD800 && cp <= 0xDFFF) || (cp & 0xFFFE) == 0xFFFE;
}

void append_code_escape(std::string& out, char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
  out += buf;
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const common::DecodedChar d = common::decode_utf8(text, pos);
    const char32_t cp = d.code_point;
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        if (is_non_printable(cp) || is_combining_mark(cp)) {
          append_code_escape(out, cp);
        } else {
          common::append_utf8(out, cp);
        }
    }
    pos += d.length;
  }
  out += '"';
  return out;
}

}  // namespace meridra::common
