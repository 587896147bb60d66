// The CREATE TABLE text of a sqlite_schema row turned into a BTreeTable: columns with their types and
// constraints, the primary key and rowid alias, UNIQUE sets and foreign keys. The text itself is kept
// with the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/schema/btree_table.hpp"

namespace quorl::core {

EngineResult<BTreeTable> parse_create_table_entry(std::string_view sql, std::uint64_t root_page);

// One foreign key: ON DELETE / ON UPDATE action names ("NO ACTION" when none), MATCH as written
// ("NONE" when none); later arguments win; ON INSERT is ignored.
ForeignKeyDef foreign_key_from_clause(std::uint32_t id, std::vector<std::string> from_cols,
                                      const parser::ForeignKeyClause& clause);

}  // namespace quorl::core
