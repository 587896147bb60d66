// Small scalar functions that the Function instruction evaluates itself: char, concat, concat_ws, the
// scalar min and max, abs, sqlite_version, sqlite_source_id and load_extension. Arguments arrive in
// register order; none of them changes an argument.
#pragma once

#include <span>

#include "sql/core/error.hpp"
#include "sql/core/types/collation.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// One character per argument that is not NULL: the character of the code point the argument reads as an
// integer (65.0 and '65' as 65), U+FFFD for a number that names none (negative, a surrogate, past
// U+10FFFF). NULL adds nothing.
Value exec_char(std::span<const Value> args);

// The text forms of the arguments joined (NULL adds nothing; a blob adds its bytes unchanged).
EngineResult<Value> exec_concat(std::span<const Value> args);

// args[0] is the separator (NULL or a blob: the result is NULL; no arguments at all: NULL). The
// separator goes before every argument after the first position, whatever that argument adds; numbers
// and texts add their text form, NULL and blobs nothing.
EngineResult<Value> exec_concat_ws(std::span<const Value> args);

// NULL when any argument is NULL (or there is none); otherwise the least (min) or greatest (max) argument
// in the value order, texts compared under `collation`; of equal values min keeps the first and max the
// last. A NaN float sorts before every other number.
Value exec_scalar_min(std::span<const Value> args, Collation collation = Collation::Binary);
Value exec_scalar_max(std::span<const Value> args, Collation collation = Collation::Binary);

// NULL stays NULL; the smallest Integer fails with IntegerOverflow; a text or blob is read as CAST to REAL
// reads it (so '-5' gives 5.0 and 'abc' 0.0).
EngineResult<Value> exec_abs(const Value& v);

// DATABASE_VERSION written as major.minor.patch ("3047000" gives 3.47.0); ParseIntError when it is not a
// decimal integer or not set.
EngineResult<Value> exec_sqlite_version();

// "2024-01-01 00:00:00 quorl-0.0.22-brightfen-fork".
Value exec_sqlite_source_id();

// Always ExtensionError: loading extensions at run time is not built.
EngineError exec_load_extension();

}  // namespace quorl::core
