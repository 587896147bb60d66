/*
 * Matches text against a %-pattern from left to right and builds dates, times of day and
 * date-times from the fields read. parse_fields moves a Reader through the text, and a specifier
 * or literal that does not fit ends the parse without a result. It checks digits but not the
 * ranges of month, day or time; CivilDate::from_ymd and NaiveDateTime::from_hms do that when the
 * public parsers combine the fields.
 */
#include "sql/core/datetime/pattern_parse.hpp"

namespace quorl::core {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A forward-only cursor over the text. A failed take consumes nothing, but a failed number or
// fraction may already have consumed digits, so the caller has to give up rather than try another
// reading.
class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}
  bool done() const { return pos_ == t_.size(); }
  bool take(char c) {
    if (pos_ < t_.size() && t_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool peek(char c) const { return pos_ < t_.size() && t_[pos_] == c; }

  // min_digits to max_digits decimal digits.
  std::optional<std::int64_t> number(std::size_t min_digits, std::size_t max_digits) {
    std::size_t n = 0;
    std::int64_t v = 0;
    // Takes as many digits as allowed, so %Y%m%d splits 20240315 into 2024, 3 and 15. The callers'
    // limit of at most seven digits also keeps v from overflowing.
    while (n < max_digits && pos_ < t_.size() && is_digit(t_[pos_])) {
      v = v * 10 + (t_[pos_++] - '0');
      ++n;
    }
    if (n < min_digits) return std::nullopt;
    return v;
  }

  // Digits as the leading digits of a fraction of a second: at least one, the tenth and later ignored.
  std::optional<std::uint32_t> fraction(std::size_t exact_digits = 0) {
    std::size_t n = 0;
    std::uint32_t ns = 0;
    while (pos_ < t_.size() && is_digit(t_[pos_]) && (exact_digits == 0 || n < exact_digits)) {
      if (n < 9) ns = ns * 10 + static_cast<std::uint32_t>(t_[pos_] - '0');
      ++pos_;
      ++n;
    }
    if (n == 0 || (exact_digits != 0 && n != exact_digits)) return std::nullopt;
    // Scales a short fraction to nanoseconds: "25" is multiplied by ten seven times, giving
    // 250,000,000.
    for (std::size_t i = n; i < 9; ++i) ns *= 10;
    return ns;
  }

 private:
  std::string_view t_;
  std::size_t pos_ = 0;
};

// A year: one to four digits, or a sign and up to seven (more cannot be a calendar year).
std::optional<std::int64_t> read_year(Reader& r) {
  if (r.take('-')) {
    std::optional<std::int64_t> v = r.number(1, 7);
    return v ? std::optional<std::int64_t>(-*v) : std::nullopt;
  }
  if (r.take('+')) return r.number(1, 7);
  return r.number(1, 4);
}

// Seconds east of UTC from a sign, two hour digits, an optional colon and two minute digits: both
// -05:30 and -0530 give -19800.
std::optional<std::int32_t> read_offset(Reader& r) {
  int sign;
  if (r.take('+')) sign = 1;
  else if (r.take('-')) sign = -1;
  else return std::nullopt;
  std::optional<std::int64_t> h = r.number(2, 2);
  r.take(':');
  std::optional<std::int64_t> m = h ? r.number(2, 2) : std::nullopt;
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  return static_cast<std::int32_t>(sign * (*h * 3600 + *m * 60));
}

// A single digit is enough, and 99 passes here; the range is checked when the date or time is
// built.
std::optional<std::uint32_t> two_digits(Reader& r) {
  std::optional<std::int64_t> v = r.number(1, 2);
  return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}

}  // namespace

std::optional<ParsedFields> parse_fields(std::string_view text, std::string_view pattern) {
  Reader r(text);
  ParsedFields f;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // Ordinary characters, blanks included, must match exactly; a lone % at the pattern's end
    // counts as one.
    if (c != '%' || i + 1 == pattern.size()) {
      if (!r.take(c)) return std::nullopt;
      continue;
    }
    const char d = pattern[++i];
    switch (d) {
      case 'Y': if (!(f.year = read_year(r))) return std::nullopt; break;
      case 'm': if (!(f.month = two_digits(r))) return std::nullopt; break;
      case 'd': if (!(f.day = two_digits(r))) return std::nullopt; break;
      case 'H': if (!(f.hour = two_digits(r))) return std::nullopt; break;
      case 'M': if (!(f.minute = two_digits(r))) return std::nullopt; break;
      case 'S': if (!(f.second = two_digits(r))) return std::nullopt; break;
      case '.':
        // %.f: the point and fraction are optional.
        if (i + 1 >= pattern.size() || pattern[++i] != 'f') return std::nullopt;
        // Without a point nothing is consumed and nanos is left as it was; a point with no digit
        // after it fails.
        if (r.peek('.')) {
          r.take('.');
          std::optional<std::uint32_t> ns = r.fraction();
          if (!ns) return std::nullopt;
          f.nanos = *ns;
        }
        break;
      case '3': {
        // Exactly three digits and no point of its own, so a pattern writes the point itself, as
        // in %S.%3f.
        if (i + 1 >= pattern.size() || pattern[++i] != 'f') return std::nullopt;
        std::optional<std::uint32_t> ns = r.fraction(3);
        if (!ns) return std::nullopt;
        f.nanos = *ns;
        break;
      }
      case ':':
        if (i + 1 >= pattern.size() || pattern[++i] != 'z') return std::nullopt;
        if (!(f.offset_seconds = read_offset(r))) return std::nullopt;
        break;
      case '%': if (!r.take('%')) return std::nullopt; break;
      default: return std::nullopt;
    }
  }
  // Text left over after the pattern is a failure, not ignored.
  if (!r.done()) return std::nullopt;
  return f;
}

std::optional<CivilDate> parse_date(std::string_view text, std::string_view pattern) {
  std::optional<ParsedFields> f = parse_fields(text, pattern);
  if (!f || !f->year || !f->month || !f->day) return std::nullopt;
  return CivilDate::from_ymd(*f->year, *f->month, *f->day);
}

namespace {

// Hour and minute are required, while a missing second counts as 0. Second 60 comes back as second
// 59 with 1e9 added to the nanoseconds, so 23:59:60 gives 86399 and 1,000,000,000.
std::optional<TimeOfDay> time_of(const ParsedFields& f) {
  if (!f.hour || !f.minute) return std::nullopt;
  // from_hms needs a date, but only the time of day is read from its result, so any valid day
  // serves.
  static const CivilDate kAnyDay = *CivilDate::from_ymd(2000, 1, 1);
  std::optional<NaiveDateTime> t = NaiveDateTime::from_hms(kAnyDay, *f.hour, *f.minute, f.second.value_or(0), f.nanos);
  if (!t) return std::nullopt;
  return TimeOfDay{t->seconds_of_day(), t->nanos()};
}

}  // namespace

std::optional<TimeOfDay> parse_time_of_day(std::string_view text, std::string_view pattern) {
  std::optional<ParsedFields> f = parse_fields(text, pattern);
  if (!f) return std::nullopt;
  return time_of(*f);
}

std::optional<NaiveDateTime> parse_datetime(std::string_view text, std::string_view pattern) {
  std::optional<ParsedFields> f = parse_fields(text, pattern);
  if (!f || !f->year || !f->month || !f->day) return std::nullopt;
  std::optional<CivilDate> date = CivilDate::from_ymd(*f->year, *f->month, *f->day);
  std::optional<TimeOfDay> time = time_of(*f);
  if (!date || !time) return std::nullopt;
  NaiveDateTime local(*date, time->seconds_of_day, time->nanos);
  if (!f->offset_seconds) return local;
  // Subtracting the offset turns local time into UTC: 12:00 at +02:00 becomes 10:00. The shift can
  // cross into another day, and gives none if it leaves the calendar.
  return local.add_seconds(-*f->offset_seconds);
}

}  // namespace quorl::core
