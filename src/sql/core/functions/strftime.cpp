/*
 * Renders a date and time by a strftime format, scanning it once and reading each directive as a
 * percent sign, an optional padding flag and a letter. render_strftime tries the years first, then
 * the Julian day, the numeric fields and last the composites. Numeric fields are described by
 * value, default padding and width, so that a flag can replace the padding in one place. An
 * unknown or incomplete directive discards the whole result.
 */
#include "sql/core/functions/strftime.hpp"

#include "common/numbers.hpp"
#include "sql/core/datetime/field_format.hpp"

namespace quorl::core {

namespace {

// The % operator keeps the sign of the dividend, so a year of -1 would give -1; adding b and
// reducing again gives 99 for b = 100.
std::int64_t rem_euclid(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }

std::uint32_t seconds_field(const NaiveDateTime& d) { return d.is_leap_second() ? 60 : d.second(); }

// Whole seconds held in nanos() are dropped first, which keeps the field to three digits.
std::uint32_t millis(const NaiveDateTime& d) { return (d.nanos() % NaiveDateTime::kNanosPerSecond) / 1'000'000; }

// Hours 0 and 12 both show as 12, and 13 shows as 1.
std::uint32_t hour12(const NaiveDateTime& d) {
  const std::uint32_t h = d.hour() % 12;
  return h == 0 ? 12 : h;
}

// A numeric directive: its value, default padding and width; none for directives that are not numeric.
struct NumericField {
  std::int64_t value;
  FieldPad pad;
  int width;
};

std::optional<NumericField> numeric_field(char directive, const NaiveDateTime& d) {
  const CivilDate& date = d.date();
  const std::int64_t doy = date.day_of_year();
  switch (directive) {
    case 'd': return NumericField{date.day(), FieldPad::Zero, 2};
    case 'e': return NumericField{date.day(), FieldPad::Space, 2};
    // Uses the ISO week's year, which can differ from the calendar year: 2024-12-30 lies in week 1
    // of 2025 and gives 25.
    case 'g': return NumericField{rem_euclid(date.iso_week().year, 100), FieldPad::Zero, 2};
    case 'H': return NumericField{d.hour(), FieldPad::Zero, 2};
    case 'I': return NumericField{hour12(d), FieldPad::Zero, 2};
    case 'j': return NumericField{doy, FieldPad::Zero, 3};
    case 'k': return NumericField{d.hour(), FieldPad::Space, 2};
    case 'l': return NumericField{hour12(d), FieldPad::Space, 2};
    case 'm': return NumericField{date.month(), FieldPad::Zero, 2};
    case 'M': return NumericField{d.minute(), FieldPad::Zero, 2};
    case 's': return NumericField{d.unix_seconds(), FieldPad::None, 1};
    case 'S': return NumericField{seconds_field(d), FieldPad::Zero, 2};
    // Sunday is 7 here but 0 under w.
    case 'u': return NumericField{date.weekday_from_sunday() == 0 ? 7 : date.weekday_from_sunday(), FieldPad::None, 1};
    // Counts the Sundays so far. If January 1 is a Monday, it gives (1 - 1 + 6) / 7 = 0, and
    // Sunday the 7th gives (7 - 0 + 6) / 7 = 1.
    case 'U': return NumericField{(doy - date.weekday_from_sunday() + 6) / 7, FieldPad::Zero, 2};
    case 'V': return NumericField{date.iso_week().week, FieldPad::Zero, 2};
    case 'w': return NumericField{date.weekday_from_sunday(), FieldPad::None, 1};
    // The same count for Mondays: (weekday + 6) % 7 is the number of days since Monday, 6 for a
    // Sunday.
    case 'W': return NumericField{(doy - (date.weekday_from_sunday() + 6) % 7 + 6) / 7, FieldPad::Zero, 2};
    default: return std::nullopt;
  }
}

void append_julian(std::string& out, double j, std::optional<FieldPad> flag) {
  const std::string text = meridra::common::format_fixed(j, 9);
  constexpr std::size_t kWidth = 19;
  const std::size_t fill = text.size() < kWidth ? kWidth - text.size() : 0;
  if (flag == FieldPad::Space) {
    out.append(fill, ' ');
    out += text;
  } else if (flag == FieldPad::Zero) {
    // The sign goes before the zeros: -1.5 becomes -00000001.500000000, 19 characters in all.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) out.push_back('-');
    out.append(fill, '0');
    out.append(text, negative ? 1 : 0);
  } else {
    out += text;
  }
}

// Directives that stand for several fields, written with their default paddings; they take no flag.
bool append_composite(std::string& out, char directive, const NaiveDateTime& d) {
  switch (directive) {
    case 'F':
      append_year(out, d.date().year(), FieldPad::Zero);
      out.push_back('-');
      append_field(out, d.date().month(), FieldPad::Zero, 2);
      out.push_back('-');
      append_field(out, d.date().day(), FieldPad::Zero, 2);
      return true;
    case 'T':
    case 'R':
      append_field(out, d.hour(), FieldPad::Zero, 2);
      out.push_back(':');
      append_field(out, d.minute(), FieldPad::Zero, 2);
      if (directive == 'T') {
        out.push_back(':');
        append_field(out, seconds_field(d), FieldPad::Zero, 2);
      }
      return true;
    case 'f':
      append_field(out, seconds_field(d), FieldPad::Zero, 2);
      out.push_back('.');
      append_field(out, millis(d), FieldPad::Zero, 3);
      return true;
    case 'p': out += d.hour() < 12 ? "AM" : "PM"; return true;
    case 'P': out += d.hour() < 12 ? "am" : "pm"; return true;
    case '%': out.push_back('%'); return true;
    default: return false;
  }
}

}  // namespace

// julian_day is used only by J and is not checked against d, so the caller must pass both for the
// same instant.
std::optional<std::string> render_strftime(std::string_view format, const NaiveDateTime& d, double julian_day) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    if (++i == format.size()) return std::nullopt;
    // At most one flag is read. On the 7th, %d gives 07, %-d gives 7 and %_d gives a space and 7;
    // in %-0d the 0 is taken as the directive and rejected.
    std::optional<FieldPad> flag;
    switch (format[i]) {
      case '-': flag = FieldPad::None; break;
      case '0': flag = FieldPad::Zero; break;
      case '_': flag = FieldPad::Space; break;
      default: break;
    }
    if (flag && ++i == format.size()) return std::nullopt;
    const char directive = format[i];
    if (directive == 'Y' || directive == 'G') {
      append_year(out, directive == 'Y' ? d.date().year() : d.date().iso_week().year, flag.value_or(FieldPad::Zero));
    } else if (directive == 'J') {
      append_julian(out, julian_day, flag);
    } else if (std::optional<NumericField> f = numeric_field(directive, d)) {
      // The flag overrides the padding only; the width stays the field's own.
      append_field(out, f->value, flag.value_or(f->pad), f->width);
    } else if (flag || !append_composite(out, directive, d)) {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace quorl::core
