/*
 * Formats the parse error for an unresolved table-valued function, quoting the name as passed.
 */
#include "sql/core/translate/extension_lookup.hpp"

#include <string>

namespace quorl::core {

EngineError no_such_table_valued_function(std::string_view name) {
  return EngineError::parse("No such table-valued function: " + std::string(name));
}

}  // namespace quorl::core
