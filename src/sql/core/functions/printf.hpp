// printf: formats its arguments by a fixed set of one-letter directives (%d %i %f %e %E %x %X %o %c %s
// %%). There are no flags, widths or precisions: the character after a percent sign is the directive.
#pragma once

#include <span>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// args[0] is the format; the directives consume args[1..] left to right. The numeric directives read a
// text as the number it holds ('7' prints as 7 under %d, '255' as ff under %x). No arguments or a format
// that is not a Text: NULL. Fails with InvalidArgument ("incomplete format specifier", "not enough
// arguments"), InvalidFormatter ("this formatter is not supported") or "string or blob too big".
EngineResult<Value> exec_printf(std::span<const Value> args);

}  // namespace quorl::core
