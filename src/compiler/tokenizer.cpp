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

// The entry of a token without its "+", whose first "=" is at `eq` (npos: none).
void add_entry(std::vector<ParamEntry>& entries, std::string_view piece, std::size_t eq) {
  // Made where it stays: a value of more than a few characters is on the heap, and a move of it costs.
  // Appended to the empty key rather than assigned, which would first look for the text within the key.
  ParamEntry& entry = entries.emplace_back();
  if (eq == std::string_view::npos) {
    entry.key.append(piece);
  } else {
    entry.key.append(piece.substr(0, eq));
    entry.value.emplace(piece.substr(eq + 1));
  }
}

void add_piece(std::vector<ParamEntry>& entries, std::string_view piece) {
  if (piece.empty()) return;
  if (piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return;
  add_entry(entries, piece, piece.find('='));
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

// A token of the usual text: where it starts, its length, and where its first "=" is within it (npos: none).
struct TokenSpan {
  std::size_t start;
  std::size_t size;
  std::size_t eq;
};

// The most tokens the single pass takes: a text of more takes the general way.
constexpr std::size_t kMostPlainTokens = 64;

// The usual text, ASCII without quotes or control bytes other than blanks, whose blanks never touch "=" or
// ",", of at most kMostPlainTokens tokens: its tokens are the runs between blanks, as the two passes make
// them, found in one scan before the entries are made. False, with `entries` untouched, for any other text.
bool tokenize_plain(std::string_view text, std::vector<ParamEntry>& entries) {
  std::array<TokenSpan, kMostPlainTokens> spans;
  std::size_t count = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (;;) {
    while (i < n && class_of(text[i]) == ByteClass::Blank) ++i;
    if (i == n) break;
    const std::size_t start = i;
    // Blanks before "=" or "," vanish: the token joins the one before.
    if (count > 0 && class_of(text[i]) == ByteClass::Joiner) return false;
    std::size_t eq = std::string_view::npos;
    for (; i < n; ++i) {
      const ByteClass c = class_of(text[i]);
      if (c == ByteClass::Plain) continue;
      if (c == ByteClass::Blank) break;
      if (c == ByteClass::Other) return false;
      if (text[i] == '=' && eq == std::string_view::npos) eq = i - start;
    }
    // Blanks after "=" or "," vanish too, unless nothing follows them.
    if (class_of(text[i - 1]) == ByteClass::Joiner && i < n) {
      std::size_t next = i;
      while (next < n && class_of(text[next]) == ByteClass::Blank) ++next;
      if (next < n) return false;
    }
    if (count == kMostPlainTokens) return false;
    spans[count++] = TokenSpan{start, i - start, eq};
  }
  entries.reserve(count);
  for (std::size_t t = 0; t < count; ++t) {
    const TokenSpan& span = spans[t];
    std::string_view piece = text.substr(span.start, span.size);
    std::size_t eq = span.eq;
    if (piece.front() == '+') {
      piece.remove_prefix(1);
      if (piece.empty()) continue;
      if (eq != std::string_view::npos) --eq;
    }
    add_entry(entries, piece, eq);
  }
  return true;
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
  if (!tokenize_plain(text, entries)) return tokenize_proj_string_in_full(text);
  return ParamList(std::move(entries));
}

}  // namespace meridra::engine
