// The SQL date and time functions: date, time, datetime, julianday and strftime through
// exec_datetime_function, unixepoch and timediff. A time value is read, modifiers are applied left to
// right, and the result is rendered; nothing fails a statement: an unreadable value or a failed modifier
// gives the empty text (timediff: NULL).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sql/core/datetime/naive_datetime.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// What exec_datetime_function produces.
struct DateTimeOutput {
  enum Kind : std::uint8_t { Date, Time, DateTime, StrfTime, JulianDay };
  Kind kind;
  std::string format;  // StrfTime only

  static DateTimeOutput strftime(std::string format) { return {StrfTime, std::move(format)}; }
};

// date, time, datetime, julianday (a Float) and strftime (the caller has turned the format argument into
// `output.format` and passes the arguments after it). No arguments: now. A value that does not read as a
// time (NULL, a blob, other text) makes the current time the start and every argument, itself included, a
// modifier; an Integer or Float outside the Julian-day range needs 'unixepoch' or 'auto' right after it.
// Results after 10000-01-01 00:00:00 and leap seconds give the empty text.
Value exec_datetime_function(std::span<const Value> args, const DateTimeOutput& output);

// The rendering of a date-time: Date "YYYY-MM-DD", Time "HH:MM:SS", DateTime "YYYY-MM-DD HH:MM:SS" (with
// `subsec` a point and three digits of milliseconds after the seconds), JulianDay a Float, StrfTime the
// format rendered (the empty text when it cannot be).
Value format_datetime(const NaiveDateTime& d, const DateTimeOutput& output, bool subsec);

// unixepoch(v): the Integer Unix time of the time value in whole seconds, rounded down; the empty text
// when the value does not read or is a leap second. The caller passes the text "now" for a call without
// an argument.
Value exec_unixepoch(const Value& v);

// timediff(a, b): a - b as "+YYYY-MM-DD HH:MM:SS.SSS" (years of 365 days, months always 00, "-" before a
// negative difference); NULL with fewer than two arguments or when either does not read.
Value exec_timediff(std::span<const Value> args);

}  // namespace quorl::core
