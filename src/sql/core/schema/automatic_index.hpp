// Automatic indexes: the indexes SQLite files create for PRIMARY KEY and UNIQUE constraints, stored in
// sqlite_schema as index rows without SQL text. Pairs those rows with the table's constraints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/schema/index.hpp"

namespace quorl::core {

// One index row without SQL: its name and root page, in row order.
struct AutomaticIndexEntry {
  std::string name;
  std::uint64_t root_page = 0;
};

// The table's automatic indexes in creation order: the primary key (unless it is a lone rowid alias),
// each column UNIQUE (except the primary key's own column), each UNIQUE set not equal to the primary key.
// requires: entries is not empty
EngineResult<std::vector<std::shared_ptr<Index>>> create_automatic_indexes(const BTreeTable& table,
                                                                          const std::vector<AutomaticIndexEntry>& entries);

}  // namespace quorl::core
