// instr, replace and substr/substring: searches and slices that count bytes of the UTF-8 text.
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// NULL when either is NULL; two blobs search bytes; otherwise the text forms. The 1-based byte offset of
// the first occurrence, 0 when there is none; an empty needle gives 1.
Value exec_instr(const Value& haystack, const Value& needle);

// NULL when any is NULL; the three converted by CAST to TEXT; every non-overlapping occurrence of the
// pattern replaced from left to right (an empty pattern leaves the text as it is). Fails with "string or
// blob too big" when the result would exceed the engine's value length.
EngineResult<Value> exec_replace(const Value& x, const Value& pattern, const Value& replacement);

// NULL unless `text` is a Text and `start` an Integer (no conversion); `length` (null when absent) counts
// only when it is an Integer. Positions are bytes: start >= 1 counts from the front (0 acts as a position
// before the first byte), a negative start from the end, a negative length takes the bytes before start.
Value exec_substring(const Value& text, const Value& start, const Value* length);

}  // namespace quorl::core
