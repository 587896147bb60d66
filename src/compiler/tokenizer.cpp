#include "compiler/tokenizer.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace meridra::engine {

namespace {

// ASCII other than the separators, the blanks and the quote.
bool is_plain_byte(unsigned char byte) {
  return byte > 0x20 && byte < 0x80 && byte != '"' && byte != '=' && byte != ',';
}

// Pass 1: runs of white space outside double quotes become one blank, and disappear around "=" and ",".
std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool quoted = false;
  bool pending_separator = false;
  char32_t last = 0;  // last character kept (0: none)
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Plain bytes, nearly every byte of a text, are copied as they are, a run at a time; a plain blank,
    // nearly every other byte, separates.
    const unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (!quoted && is_plain_byte(byte)) {
      if (pending_separator && !out.empty() && last != U'=' && last != U',') out.push_back(' ');
      std::size_t end = pos + 1;
      while (end < text.size() && is_plain_byte(static_cast<unsigned char>(text[end]))) ++end;
      out.append(text, pos, end - pos);
      pending_separator = false;
      last = static_cast<unsigned char>(text[end - 1]);
      pos = end;
      continue;
    }
    if (!quoted && byte == ' ') {
      pending_separator = true;
      ++pos;
      continue;
    }
    if (!quoted && (byte == '=' || byte == ',')) {
      out.push_back(static_cast<char>(byte));
      pending_separator = false;
      last = byte;
      ++pos;
      continue;
    }
    common::DecodedChar d = common::decode_utf8(text, pos);
    std::string_view raw = text.substr(pos, d.length);
    pos += d.length;
    // An invalid byte is an ordinary non-space character, copied as it is.
    char32_t cp = d.valid ? d.code_point : 0xFFFD;
    if (quoted) {
      out.append(raw);
      if (cp == U'"') quoted = false;
      last = cp;
      continue;
    }
    if (cp == U'"') {
      if (pending_separator && !out.empty()) out.push_back(' ');
      out.append(raw);
      quoted = true;
      pending_separator = false;
      last = cp;
      continue;
    }
    if (d.valid && common::is_unicode_whitespace(cp)) {
      pending_separator = true;
      continue;
    }
    if (cp == U'=' || cp == U',') {
      out.append(raw);
      pending_separator = false;
      last = cp;
      continue;
    }
    if (pending_separator && !out.empty() && last != U'=' && last != U',') out.push_back(' ');
    out.append(raw);
    pending_separator = false;
    last = cp;
  }
  return out;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

ParamList tokenize_proj_string(std::string_view text) {
  std::string norm = normalise(text);
  // One entry a token: as many as the blanks between them, and one more.
  std::vector<ParamEntry> entries;
  entries.reserve(static_cast<std::size_t>(std::count(norm.begin(), norm.end(), ' ')) + 1);
  std::size_t i = 0;
  while (i < norm.size()) {
    while (i < norm.size() && is_ascii_space(norm[i])) ++i;
    std::size_t start = i;
    while (i < norm.size() && !is_ascii_space(norm[i])) ++i;
    std::string_view piece(norm.data() + start, i - start);
    if (piece.empty()) continue;
    if (piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) continue;
    std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      entries.push_back(ParamEntry{std::string(piece), std::nullopt});
    } else {
      entries.push_back(ParamEntry{std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1))});
    }
  }
  return ParamList(std::move(entries));
}

}  // namespace meridra::engine
