// The SQL vector functions over their argument run: vector and vector32 (a 32-bit vector's blob),
// vector64, vector_extract (the text form) and vector_distance_cos. Failures are ConversionError.
#pragma once

#include <span>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// vector(x) and vector32(x): the element bytes of x read as a 32-bit vector; "vector32 requires exactly
// one argument" for any other count.
EngineResult<Value> exec_vector32(std::span<const Value> args);
EngineResult<Value> exec_vector64(std::span<const Value> args);
EngineResult<Value> exec_vector_extract(std::span<const Value> args);
EngineResult<Value> exec_vector_distance_cos(std::span<const Value> args);

}  // namespace quorl::core
