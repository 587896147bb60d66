/*
 * Works out, from the full schema, the one database a stored text's names are held to, and copies
 * a narrowed schema only when there is one.
 */
#include "sql/core/schema/stored_text_names.hpp"

namespace quorl::core {

std::optional<std::uint32_t> stored_text_database(const Schema& schema, std::uint32_t database) {
  if (database == 1 || !schema.full_schema().combined()) return std::nullopt;
  return database;
}

StoredTextSchema::StoredTextSchema(const Schema& schema, std::uint32_t database) : schema_(schema.full_schema()) {
  if (const std::optional<std::uint32_t> own = stored_text_database(schema_, database)) {
    narrowed_.emplace(schema_.with_plain_names_of(*own));
  }
}

}  // namespace quorl::core
