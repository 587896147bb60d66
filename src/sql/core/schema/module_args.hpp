// The two pieces of a stored CREATE VIRTUAL TABLE text that instantiating the table needs: the module
// name after USING and the module's argument list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/abi/ext_value.hpp"

namespace quorl::core {

// The run after "USING" (case-sensitive) and the character that follows it, up to white space, "(" or
// ";", trimmed (possibly empty). No "USING": InvalidArgument "Expected 'USING' in module name".
EngineResult<std::string_view> parse_module_name(std::string_view sql);

// The arguments between the first "(" and the last ")": split at commas outside single quotes, each
// trimmed, empty unquoted ones dropped; a quoted argument is unescaped ('' gives ') and may be followed
// only by white space. Each argument is a text value. No "(" gives no arguments.
EngineResult<ExtValueList> parse_module_arguments(std::string_view sql);

}  // namespace quorl::core
