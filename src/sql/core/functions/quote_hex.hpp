// quote, hex and unhex: values written as SQL literals or hexadecimal digits, and digits read back.
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// The text of an SQL literal that reads back as the value: NULL gives NULL; an integer its decimal digits;
// a real the shortest digits that read back as the same double, always with a point or an exponent
// (1.0, 0.30000000000000004, 1e+308; an infinity 1e999 or -1e999); a text is single-quoted with inner
// quotes doubled, and one holding NUL characters, which no literal can, is the expression of its runs
// ('a' || NUL || 'b' gives concat('a',char(0),'b')); a blob is X'..' with upper-case digits.
EngineResult<Value> exec_quote(const Value& v);

// NULL gives NULL; a blob's bytes, else the bytes of the text form, as upper-case hexadecimal digits.
EngineResult<Value> exec_hex(const Value& v);

// NULL gives NULL. The text form of `x` read as pairs of hexadecimal digits into a blob; the characters of
// `ignore` (null when absent; NULL or a non-text gives NULL) are skipped before, between and after the
// pairs. A pair cut short, a separator inside a pair or any other character gives NULL.
Value exec_unhex(const Value& x, const Value* ignore);

}  // namespace quorl::core
