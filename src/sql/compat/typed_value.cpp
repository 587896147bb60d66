/*
 * Gives result values their date, time and UUID types. typed_value looks at the kind of the stored
 * value first, then at the class of the declared type, and for texts calls the matching parser.
 * The parsers share Cursor, whose pieces consume the text from left to right; a parser succeeds
 * when the pieces match and nothing is left over. A failed parse is no error: the value stays
 * Text.
 */
#include "sql/compat/typed_value.hpp"

#include <span>
#include <string>

#include "common/ascii_case.hpp"
#include "sql/core/types/uuid_text.hpp"

namespace strellum {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
// The calendar range of the date-time patterns (years -262143 to 262143): every instant in it has a
// microsecond count that fits 64 bits.
constexpr std::int64_t kMaxYear = 262'143;

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-from-days inverse; exact for every
// year of the range above).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so a leap day is the last day of the
  // shifted year and does not move the months before it.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are lowered by 399 first to round down: year -1
  // gives era -1 and yoe 399, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the shifted year is 1969: era 4, yoe 369, doy 306 and doe 135080. Then 4 *
  // 146097 + 135080 is 719468, and taking away that same constant gives day 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// requires: m from 1 to 12, as it indexes the table; date_days refuses other months before
// calling.
unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// A reader over the text that the pattern pieces consume in turn; any mismatch fails the whole parse.
class Cursor {
 public:
  // Keeps a view, so the text must outlive the cursor. A piece that fails may already have
  // consumed characters and nothing rewinds it, which is why each attempt at a pattern starts with
  // a new Cursor.
  explicit Cursor(std::string_view s) : s_(s) {}
  bool done() const { return i_ == s_.size(); }
  bool literal(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // One or two digits (as the date-time library's numeric fields accept).
  std::optional<unsigned> field(unsigned max) {
    unsigned v = 0;
    std::size_t n = 0;
    // Stops after two digits, so in "123:" the 3 is left over and the separator expected next
    // fails to match.
    while (n < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      v = v * 10 + static_cast<unsigned>(s_[i_] - '0');
      ++i_;
      ++n;
    }
    if (n == 0 || v > max) return std::nullopt;
    return v;
  }
  std::optional<std::int64_t> year() {
    bool negative = false;
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) negative = s_[i_++] == '-';
    std::int64_t v = 0;
    std::size_t n = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      v = v * 10 + (s_[i_] - '0');
      ++i_;
      // Checked at each digit, so v cannot overflow however long the run is. Leading zeros count
      // towards the six digits: "0001970" fails although its value is small.
      if (++n > 6 || v > kMaxYear) return std::nullopt;
    }
    if (n == 0) return std::nullopt;
    return negative ? -v : v;
  }
  // "." and one or more digits: the fraction in microseconds, digits past the sixth dropped.
  std::optional<std::int64_t> fraction() {
    if (!literal('.')) return std::nullopt;
    std::int64_t micros = 0;
    std::size_t n = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      if (n < 6) micros = micros * 10 + (s_[i_] - '0');
      ++i_;
      ++n;
    }
    if (n == 0) return std::nullopt;
    // Pads a short fraction to six digits: ".25" reads 25 and becomes 250000, while ".1234567"
    // stops adding at 123456 and needs no padding.
    for (std::size_t k = n; k < 6; ++k) micros *= 10;
    return micros;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

std::optional<std::int64_t> date_days(Cursor& c) {
  auto y = c.year();
  if (!y || !c.literal('-')) return std::nullopt;
  auto m = c.field(12);
  if (!m || *m == 0 || !c.literal('-')) return std::nullopt;
  auto d = c.field(31);
  // The limit of 31 above is only a first bound; this test applies the month's real length, so
  // 2023-02-29 fails and 2024-02-29 passes.
  if (!d || *d == 0 || *d > days_in_month(*y, *m)) return std::nullopt;
  return days_from_civil(*y, *m, *d);
}

// HH:MM:SS with an optional fraction: microseconds since midnight.
std::optional<std::int64_t> time_micros(Cursor& c, bool with_fraction) {
  auto h = c.field(23);
  if (!h || !c.literal(':')) return std::nullopt;
  auto mi = c.field(59);
  if (!mi || !c.literal(':')) return std::nullopt;
  auto s = c.field(59);
  if (!s) return std::nullopt;
  std::int64_t micros = ((static_cast<std::int64_t>(*h) * 60 + *mi) * 60 + *s) * kMicrosPerSecond;
  // When a fraction is asked for it is mandatory, so callers try the pattern both with and without
  // it.
  if (with_fraction) {
    auto f = c.fraction();
    if (!f) return std::nullopt;
    micros += *f;
  }
  return micros;
}

std::optional<std::int64_t> timestamp_with(std::string_view text, char separator, bool with_fraction) {
  Cursor c(text);
  auto days = date_days(c);
  if (!days || !c.literal(separator)) return std::nullopt;
  auto t = time_micros(c, with_fraction);
  if (!t || !c.done()) return std::nullopt;
  // The time is added forward from midnight for days before 1970 too: 1969-12-31 23:59:59 is day
  // -1 plus 86399 seconds, which gives -1000000.
  return *days * kSecondsPerDay * kMicrosPerSecond + *t;
}


bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

enum class TypeClass { None, Timestamp, Date, Time, Uuid };

TypeClass classify(std::optional<std::string_view> declared, bool uuid_allowed) {
  if (!declared) return TypeClass::None;
  const std::string t = meridra::common::to_ascii_upper(*declared);
  // The longer names must be tested first: DATETIME also starts with DATE, and TIMESTAMP with
  // TIME, so another order would give them the wrong class.
  if (starts(t, "DATETIME") || starts(t, "TIMESTAMP")) return TypeClass::Timestamp;
  if (starts(t, "DATE")) return TypeClass::Date;
  if (starts(t, "TIME")) return TypeClass::Time;
  if (uuid_allowed && starts(t, "UUID")) return TypeClass::Uuid;
  return TypeClass::None;
}

}  // namespace

std::optional<std::int64_t> parse_timestamp_text(std::string_view text) {
  // At most one of the four patterns can match a text, because each must consume all of it; their
  // order does not change the result.
  for (auto [sep, fraction] :
       {std::pair{'T', true}, std::pair{' ', true}, std::pair{'T', false}, std::pair{' ', false}}) {
    if (auto v = timestamp_with(text, sep, fraction)) return v;
  }
  return std::nullopt;
}

std::optional<std::int32_t> parse_date_text(std::string_view text) {
  Cursor c(text);
  auto days = date_days(c);
  if (!days || !c.done()) return std::nullopt;
  // The cast loses nothing: the year limit keeps the count below about 96 million days either way.
  return static_cast<std::int32_t>(*days);
}

std::optional<std::int64_t> parse_time_text(std::string_view text) {
  for (bool fraction : {true, false}) {
    Cursor c(text);
    auto t = time_micros(c, fraction);
    if (t && c.done()) return t;
  }
  return std::nullopt;
}

std::optional<Uint128> parse_uuid_text(std::string_view text) {
  // The 32 digits are read as one unsigned number, whose reader takes a plus sign at the very start: there
  // it stands where a leading zero digit would.
  std::string unsigned_text;
  if (!text.empty() && text.front() == '+') {
    unsigned_text = text;
    unsigned_text.front() = '0';
    text = unsigned_text;
  }
  const std::optional<quorl::core::Uuid> u = quorl::core::parse_hyphenated_uuid(text);
  if (!u) return std::nullopt;
  return uuid_number(*u);
}

bool plain_declared_type(std::optional<std::string_view> declared_type) {
  // Passes true because a UUID column can turn texts and blobs into Uuid, even though its integers
  // stay plain.
  return classify(declared_type, true) == TypeClass::None;
}

SqlValue typed_value(WrapperValue value, std::optional<std::string_view> declared_type) {
  using namespace sql_value;
  switch (value.kind()) {
    case WrapperValue::Kind::Null: return SqlValue{Null{}};
    // Reals ignore the declared type: a real in a DATE column stays F64.
    case WrapperValue::Kind::Real: return SqlValue{F64{value.as_real()}};
    case WrapperValue::Kind::Integer: {
      const std::int64_t n = value.as_integer();
      switch (classify(declared_type, false)) {
        case TypeClass::Timestamp: return SqlValue{Timestamp{n}};
        // Keeps the low 32 bits and reads them as signed: 4294967295 becomes -1.
        case TypeClass::Date: return SqlValue{Date{static_cast<std::int32_t>(static_cast<std::uint32_t>(n))}};
        case TypeClass::Time: return SqlValue{Time{n}};
        default: return SqlValue{I64{n}};
      }
    }
    case WrapperValue::Kind::Text: {
      const std::string& s = value.as_text();
      switch (classify(declared_type, true)) {
        case TypeClass::Timestamp:
          if (auto t = parse_timestamp_text(s)) return SqlValue{Timestamp{*t}};
          break;
        case TypeClass::Date:
          if (auto d = parse_date_text(s)) return SqlValue{Date{*d}};
          break;
        case TypeClass::Time:
          if (auto t = parse_time_text(s)) return SqlValue{Time{*t}};
          break;
        case TypeClass::Uuid:
          if (auto u = parse_uuid_text(s)) return SqlValue{Uuid{*u}};
          break;
        case TypeClass::None: break;
      }
      // Reached by texts of columns with no special type and by those whose parse failed, so the
      // original text is kept unchanged.
      return SqlValue{Text{s}};
    }
    case WrapperValue::Kind::Blob: {
      const auto& b = value.as_blob();
      // The size test is required as well as the type test, since the fixed span below must cover
      // exactly 16 bytes. Other blobs in a UUID column stay Blob.
      if (b.size() == 16 && declared_type && starts(meridra::common::to_ascii_upper(*declared_type), "UUID")) {
        return SqlValue{Uuid{uuid_number(std::span<const std::uint8_t, 16>(b.data(), 16))}};
      }
      return SqlValue{Blob{b}};
    }
  }
  return SqlValue{Null{}};
}

}  // namespace strellum
