// instr, replace and substr/substring: searches and slices of text and blobs. instr and substr count
// characters of a text and bytes of a blob.
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// NULL when either is NULL; two blobs search bytes and give the 1-based byte of the first occurrence;
// otherwise the text forms are searched and give the 1-based character. 0 when there is none; an empty
// needle gives 1.
Value exec_instr(const Value& haystack, const Value& needle);

// NULL when any is NULL; the three converted by CAST to TEXT; every non-overlapping occurrence of the
// pattern replaced from left to right (an empty pattern leaves the text as it is). Fails with "string or
// blob too big" when the result would exceed the engine's value length.
EngineResult<Value> exec_replace(const Value& x, const Value& pattern, const Value& replacement);

// NULL when any argument is NULL (`length` is null when absent). A blob is cut in bytes and gives a blob;
// any other value is cut in characters of its text form (123 as '123') and gives a text. `start` and
// `length` are read as integers as the bitwise operators read them (2.0 and '2' are 2): start >= 1 counts
// from the front (0 acts as a position before the first character), a negative start from the end; a
// negative length takes the characters before start; no length takes the rest.
Value exec_substring(const Value& x, const Value& start, const Value* length);

}  // namespace quorl::core
