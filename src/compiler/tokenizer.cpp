#include "compiler/tokenizer.hpp"

#include <algorithm>
#include <array>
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

void add_piece(std::vector<ParamEntry>& entries, std::string_view piece) {
  if (piece.empty()) return;
  if (piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return;
  std::size_t eq = piece.find('=');
  // Made where it stays: a value of more than a few characters is on the heap, and a move of it costs.
  ParamEntry& entry = entries.emplace_back();
  if (eq == std::string_view::npos) {
    entry.key.assign(piece);
  } else {
    entry.key.assign(piece.substr(0, eq));
    entry.value.emplace(piece.substr(eq + 1));
  }
}

// What each byte is to the single pass.
enum class ByteClass : unsigned char { Plain, Blank, Joiner, Other };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (std::size_t b = 0; b < classes.size(); ++b) {
    classes[b] = b > 0x20 && b < 0x80 ? ByteClass::Plain : ByteClass::Other;
  }
  for (unsigned char b : {' ', '\t', '\n', '\r'}) classes[b] = ByteClass::Blank;
  for (unsigned char b : {'=', ','}) classes[b] = ByteClass::Joiner;
  classes['"'] = ByteClass::Other;
  return classes;
}();

ByteClass class_of(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }

// The usual text, ASCII without quotes or control bytes other than blanks, whose blanks never touch "=" or
// ",": its tokens are the runs between blanks, as the two passes make them. False, with `entries` left as
// it may be, for any other text.
bool tokenize_plain(std::string_view text, std::vector<ParamEntry>& entries) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  bool after_token = false;  // a token ended before the blanks just passed
  for (;;) {
    while (i < n && class_of(text[i]) == ByteClass::Blank) ++i;
    if (i == n) return true;
    const std::size_t start = i;
    // Blanks before "=" or "," vanish: the token joins the one before.
    if (after_token && class_of(text[i]) == ByteClass::Joiner) return false;
    ByteClass last = ByteClass::Plain;
    for (; i < n; ++i) {
      const ByteClass c = class_of(text[i]);
      if (c == ByteClass::Blank) break;
      if (c == ByteClass::Other) return false;
      last = c;
    }
    // Blanks after "=" or "," vanish too, unless nothing follows them.
    if (last == ByteClass::Joiner && i < n) {
      std::size_t next = i;
      while (next < n && class_of(text[next]) == ByteClass::Blank) ++next;
      if (next < n) return false;
    }
    add_piece(entries, text.substr(start, i - start));
    after_token = true;
  }
}

}  // namespace

ParamList tokenize_proj_string_in_full(std::string_view text) {
  std::string norm = normalise(text);
  // One entry a token: as many as the blanks between them, and one more.
  std::vector<ParamEntry> entries;
  entries.reserve(static_cast<std::size_t>(std::count(norm.begin(), norm.end(), ' ')) + 1);
  std::size_t i = 0;
  while (i < norm.size()) {
    while (i < norm.size() && is_ascii_space(norm[i])) ++i;
    std::size_t start = i;
    while (i < norm.size() && !is_ascii_space(norm[i])) ++i;
    add_piece(entries, std::string_view(norm.data() + start, i - start));
  }
  return ParamList(std::move(entries));
}

ParamList tokenize_proj_string(std::string_view text) {
  std::vector<ParamEntry> entries;
  entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + 1);
  if (!tokenize_plain(text, entries)) return tokenize_proj_string_in_full(text);
  return ParamList(std::move(entries));
}

}  // namespace meridra::engine
