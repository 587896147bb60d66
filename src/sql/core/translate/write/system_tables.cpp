/*
 * Recognises the engine's own tables, by root page or by name prefix, and turns a statement's
 * write to a schema table into a parse error.
 */
#include "sql/core/translate/write/system_tables.hpp"

#include <string>

#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

bool is_schema_table(const Table& table) {
  const std::shared_ptr<BTreeTable> btree = table.btree_table();
  return btree && btree->root_page == kSchemaRootPage;
}

bool is_engine_kept_table(std::string_view name) {
  // The prefix test must come first: it holds only for names of at least seven characters, and
  // substr(7, 4) throws on shorter ones.
  return equals_ignore_ascii_case(name.substr(0, 7), "sqlite_") && !equals_ignore_ascii_case(name.substr(7, 4), "stat");
}

EngineStatus refuse_schema_table_write(const Table& table, std::string_view written) {
  if (!is_schema_table(table)) return meridra::common::Unit{};
  return meridra::common::Err{EngineError::parse("table " + std::string(written) + " may not be modified")};
}

}  // namespace quorl::core
