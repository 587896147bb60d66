// The value rule of the || operator (the Concat instruction): NULL on either side gives NULL; two blobs
// give a blob; anything else a text of both sides, numbers in their SQL text form (Value::display_text:
// 2.0 as '2.0'), as CAST(x AS TEXT) and concat() write them.
#pragma once

#include <cstddef>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

// Fails with "string or blob too big", before building it, when the result would be longer than `limit`
// bytes (the engine's value length unless the connection narrows it).
EngineResult<Value> concat_values(const Value& left, const Value& right, std::size_t limit = kMaxValueLength);

}  // namespace quorl::core
