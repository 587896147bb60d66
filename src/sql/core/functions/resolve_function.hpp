// Resolution of a built-in function call by its name and argument count, done once while a statement is
// translated. Pure: it reads nothing but its arguments, so any thread may call it.
#pragma once

#include <cstdint>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/functions/func.hpp"

namespace quorl::core {

// `name` must already be normalised by the caller (one pair of enclosing quotes removed, lower case); it
// is compared byte for byte. The argument count decides between the aggregate and the scalar min/max and
// between count and count(*), and is refused for the aggregates that take a fixed count ("wrong number of
// arguments to function {}()"); every other built-in name resolves whatever the count, which the
// translator then checks. Unknown names (and nullif with other than two arguments) fail with "no such
// function: {}". Both errors are ParseError. Never yields an AlterTable or External function.
EngineResult<Func> resolve_function(std::string_view name, std::uint64_t arg_count);

}  // namespace quorl::core
