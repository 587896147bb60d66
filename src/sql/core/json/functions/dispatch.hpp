// The one entry through which the Function instruction runs a JSON function: the function kind, the
// call's argument values and the program state's parse cache. Argument counts are checked here, before
// any argument is read.
#pragma once

#include <span>

#include "sql/core/error.hpp"
#include "sql/core/functions/json_func.hpp"
#include "sql/core/json/cache.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// Fails with ParseError "wrong number of arguments to function NAME()" when the call passes fewer
// arguments than the function reads (or other than two for ->, ->>, json_patch and jsonb_patch), and
// with Constraint "json_set() needs an odd number of arguments" for json_set and jsonb_set with an even
// count.
EngineResult<Value> exec_json_function(JsonFunc func, std::span<const Value> args, JsonCache& cache);

}  // namespace quorl::core
