#include "crs/wkt/wkt_lexemes.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include "common/numbers.hpp"

namespace meridra::crs {

namespace {

#if !defined(__SSE2__)
constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;

bool eight_spaces_at(std::string_view text, std::size_t at) {
  std::uint64_t w = 0;
  std::memcpy(&w, text.data() + at, 8);
  return w == kEightSpaces;
}
#endif

// What a byte is within a number's run: one that may stand anywhere in it, or a sign.
constexpr std::uint8_t kInNumber = 1;
constexpr std::uint8_t kSign = 2;

constexpr std::array<std::uint8_t, 256> kNumberBytes = [] {
  std::array<std::uint8_t, 256> bytes{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    if (wkt_is_digit(ch) || ch == '.' || ch == 'e' || ch == 'E') bytes[static_cast<std::size_t>(c)] = kInNumber;
    if (ch == '+' || ch == '-') bytes[static_cast<std::size_t>(c)] = kSign;
  }
  return bytes;
}();

}  // namespace

std::size_t wkt_blank_run_end(std::string_view text, std::size_t at) {
  ++at;
#if defined(__SSE2__)
  for (; at + 16 <= text.size(); at += 16) {
    const unsigned past = ~wkt_blanks_of_sixteen(text.data() + at) & 0xFFFFu;
    if (past != 0) return at + static_cast<unsigned>(__builtin_ctz(past));
  }
#else
  // Blanks come in runs: the indentation of a text written over several lines, eight spaces at a time.
  while (at + 8 <= text.size() && eight_spaces_at(text, at)) at += 8;
#endif
  while (at < text.size() && wkt_byte_starts(text[at]) == WktByte::Blanks) ++at;
  return at;
}

WktQuotedRun wkt_quoted_run(std::string_view text, std::size_t at) {
  WktQuotedRun run;
  const std::size_t start = at + 1;
  std::size_t i = start;
  for (;;) {
    // The bytes up to the next quote, at once: a name is tens of bytes long.
    const void* found = i < text.size() ? std::memchr(text.data() + i, '"', text.size() - i) : nullptr;
    if (found == nullptr) {
      run.end = text.size();
      return run;
    }
    const std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    i = quote + 1;
    if (i < text.size() && text[i] == '"') {
      run.doubled = true;
      ++i;
      continue;
    }
    run.closed = true;
    run.end = i;
    run.length = quote - start;
    return run;
  }
}

std::size_t wkt_datetime_length(std::string_view text, std::size_t at) {
  // Most numbers are none: four digits and a hyphen are looked for first.
  if (at + 5 >= text.size() || text[at + 4] != '-') return 0;
  std::size_t i = at;
  auto digits = [&](std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (i + k >= text.size() || !wkt_is_digit(text[i + k])) return false;
    }
    i += count;
    return true;
  };
  auto next_is = [&](char c) { return i < text.size() && text[i] == c; };
  if (!digits(4)) return 0;
  ++i;  // the hyphen
  const std::size_t day_of_year = i;
  if (!(digits(3) && !(i < text.size() && wkt_is_digit(text[i])))) {
    i = day_of_year;
    if (!digits(2)) return 0;
    if (next_is('-')) {
      ++i;
      if (!digits(2)) return 0;
    }
  }
  if (next_is('T')) {
    ++i;
    if (!digits(2)) return 0;
    for (int part = 0; part < 2 && next_is(':'); ++part) {
      ++i;
      if (!digits(2)) return 0;
    }
    if (next_is('.')) {
      ++i;
      if (!digits(1)) return 0;
      while (i < text.size() && wkt_is_digit(text[i])) ++i;
    }
    if (next_is('Z')) {
      ++i;
    } else if (next_is('+') || next_is('-')) {
      ++i;
      if (!digits(2)) return 0;
      if (next_is(':')) {
        ++i;
        if (!digits(2)) return 0;
      }
    }
  }
  if (i < text.size()) {
    const char c = text[i];
    if (wkt_in_word(c) || c == '.' || c == '-' || c == '+' || c == ':') return 0;
  }
  return i - at;
}

namespace {

// Whether the byte at `at` (after the first of a number) goes on with its run.
bool number_goes_on(std::string_view text, std::size_t at) {
  if (at == text.size()) return false;
  const std::uint8_t kind = kNumberBytes[static_cast<unsigned char>(text[at])];
  return kind == kInNumber || (kind == kSign && (text[at - 1] == 'e' || text[at - 1] == 'E'));
}

}  // namespace

WktNumberRun wkt_number_at(std::string_view text, std::size_t at) {
  WktNumberRun run;
  const bool sign = text[at] == '+' || text[at] == '-';
  const bool negative = text[at] == '-';
  const std::size_t digits = at + (sign ? 1 : 0);
  std::size_t i = digits;
  // Most numbers of a CRS text are whole and short (a zone, a false origin, a size of 1): their digits are
  // summed as they are read, exactly while they are no more than 15.
  std::uint64_t whole = 0;
  for (; i < text.size() && wkt_is_digit(text[i]); ++i) whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
  if (i != digits && i - digits <= 15 && !number_goes_on(text, i)) {
    run.end = i;
    const double value = static_cast<double>(whole);
    run.value = negative ? -value : value;
    return run;
  }
  // A decimal read whole by the conversion, where its run ends there too, is what the shared reading makes
  // of it: the conversion takes only bytes of the run, with a sign only after an exponent mark.
  if (digits < text.size() && (wkt_is_digit(text[digits]) || text[digits] == '.')) {
    double value = 0;
    const char* const from = text.data() + digits;
    const auto [ptr, ec] = std::from_chars(from, text.data() + text.size(), value, std::chars_format::general);
    const std::size_t stop = static_cast<std::size_t>(ptr - text.data());
    if (ec == std::errc() && stop > digits && !number_goes_on(text, stop)) {
      run.end = stop;
      run.value = negative ? -value : value;
      return run;
    }
  }
  // Any other run is left to the shared reading, for its refusals and its infinities. The byte at `at`
  // always belongs to the run.
  for (i = std::max(i, at + 1); number_goes_on(text, i); ++i) {
  }
  run.end = i;
  run.value = common::parse_double(text.substr(at, i - at));
  return run;
}

}  // namespace meridra::crs
