// Automatic indexes: the indexes SQLite files create for PRIMARY KEY and UNIQUE constraints, stored in
// sqlite_schema as index rows without SQL text. One rule decides which constraints get one and in which
// order; the schema loader pairs the stored rows with it, and CREATE TABLE counts the rows it writes with
// it, so the two always agree.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/schema/index.hpp"

namespace quorl::core {

// One index row without SQL: its name and root page, in row order.
struct AutomaticIndexEntry {
  std::string name;
  std::uint64_t root_page = 0;
};

// The key of one automatic index: its columns (normalised names with their sort orders), the collations
// the constraint's terms give them (none: the column's own; may be shorter than the columns) and the
// conflict resolution of the constraint it serves.
struct AutomaticIndexKey {
  std::vector<std::pair<std::string, SortOrder>> columns;
  std::vector<std::optional<Collation>> collations;
  ResolveType on_conflict = resolve::Abort;
};

// The automatic indexes a table needs, in creation order: the primary key (unless it is a lone rowid
// alias), each column UNIQUE (except the primary key's own column), each UNIQUE set not equal to the
// primary key.
std::vector<AutomaticIndexKey> automatic_index_keys(const BTreeTable& table);

// The table's automatic indexes in creation order, one per entry.
// requires: entries is not empty
EngineResult<std::vector<std::shared_ptr<Index>>> create_automatic_indexes(
    const BTreeTable& table, const std::vector<AutomaticIndexEntry>& entries);

}  // namespace quorl::core
