/*
 * Normalises a database qualifier and folds the temporary database's two names into one key.
 */
#include "sql/core/schema/database_qualifier.hpp"

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

std::string database_key(std::string_view qualifier) {
  std::string key = normalize_ident(qualifier);
  return key == "sqlite_temp" ? std::string("temp") : key;
}

}  // namespace quorl::core
