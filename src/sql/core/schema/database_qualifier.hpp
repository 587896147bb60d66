// The key a database qualifier (the d of d.t) is looked up by: the temporary database answers to temp
// and to sqlite_temp alike, and the schema keys its objects under "temp".
#pragma once

#include <string>
#include <string_view>

namespace quorl::core {

// normalize_ident of the qualifier as written, with sqlite_temp (any case or quoting) given as "temp".
std::string database_key(std::string_view qualifier);

}  // namespace quorl::core
