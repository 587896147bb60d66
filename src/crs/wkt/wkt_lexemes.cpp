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

// The digits from `p` on, added to `sum` (times ten a digit, which may wrap past 19 digits: the caller counts
// them); where they end. The loop does that alone, so that a digit costs a few instructions.
const char* sum_digits(const char* p, const char* end, std::uint64_t& sum) {
  std::uint64_t s = sum;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    s = s * 10 + digit;
  }
  sum = s;
  return p;
}

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactTens = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// wkt_number_at for a number whose digits the sum does not hold exactly (an exponent, more than 19 digits,
// no digits): the sign at `at` if any, its digits from `digits`; `summed` is where the summed digits ended.
// Out of line, so that the reading of a plain decimal stays a short call that saves few registers.
[[gnu::noinline]] WktNumberRun number_by_conversion(std::string_view text, std::size_t at, std::size_t digits,
                                                    std::size_t summed) {
  WktNumberRun run;
  const bool negative = text[at] == '-';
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
  std::size_t i = std::max(summed, at + 1);
  while (number_goes_on(text, i)) ++i;
  run.end = i;
  run.value = common::parse_double(text.substr(at, i - at));
  return run;
}

}  // namespace

WktNumberRun wkt_number_at(std::string_view text, std::size_t at) {
  WktNumberRun run;
  const bool sign = text[at] == '+' || text[at] == '-';
  const bool negative = text[at] == '-';
  const std::size_t digits = at + (sign ? 1 : 0);
  const char* const start = text.data() + digits;
  const char* const end = text.data() + text.size();
  // Most numbers of a CRS text are plain decimals of a few digits ("6378137", "298.257222101",
  // "0.0174532925199433"): their digits are summed as they are read. Where the sum and the power of ten of
  // the fraction are both held exactly by a double, their quotient is the decimal correctly rounded, which is
  // what the conversion makes of it.
  std::uint64_t whole = 0;
  const char* p = sum_digits(start, end, whole);
  std::size_t count = static_cast<std::size_t>(p - start);
  std::size_t fraction = 0;
  if (p != end && *p == '.') {
    const char* const point = ++p;
    p = sum_digits(point, end, whole);
    fraction = static_cast<std::size_t>(p - point);
    count += fraction;
  }
  const std::size_t i = static_cast<std::size_t>(p - text.data());
  // No more than 19 digits, so that the sum never wrapped.
  constexpr std::uint64_t kExactWhole = std::uint64_t{1} << 53;
  if (count != 0 && count <= 19 && whole <= kExactWhole && fraction < kExactTens.size() &&
      !number_goes_on(text, i)) {
    run.end = i;
    const double value = static_cast<double>(whole) / kExactTens[fraction];
    run.value = negative ? -value : value;
    return run;
  }
  return number_by_conversion(text, at, digits, i);
}

}  // namespace meridra::crs
