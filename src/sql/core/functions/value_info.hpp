// Functions that describe a value or pass it through: length, octet_length, unicode, typeof, soundex,
// nullif, likely and likelihood.
#pragma once

#include "sql/core/types/collation.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// NULL gives NULL; a blob its byte count; otherwise the characters before the first NUL character
// (length) or all the bytes (octet_length) of the text form.
Value exec_length(const Value& v);
Value exec_octet_length(const Value& v);

// The code point of the first character of the text form; NULL for NULL and for an empty text form.
Value exec_unicode(const Value& v);

// "null", "integer", "real", "text" or "blob".
Value exec_typeof(const Value& v);

// The four-character soundex code of a text of ASCII letters; "0000" for the empty text; "?000" for
// anything else (non-letters, non-texts).
Value exec_soundex(const Value& v);

// NULL when x equals y: two texts under `collation`, other values by Value::eq (numbers across kinds,
// NULL equal to NULL); otherwise x.
Value exec_nullif(const Value& x, const Value& y, Collation collation = Collation::Binary);

// The argument unchanged: the hints only matter to the planner.
inline Value exec_likely(const Value& v) { return v; }
inline Value exec_likelihood(const Value& v) { return v; }

}  // namespace quorl::core
