// Reads a whole database through the storage layer the way the engine does: the schema table, then
// every table and index b-tree, decoding every record, and the integrity check of every tree.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core::testing {

struct SchemaEntry {
  std::string type, name, tbl_name, sql;
  std::int64_t rootpage = 0;
};

struct TreeSummary {
  SchemaEntry entry;
  bool index_tree = false;
  std::uint64_t entries = 0;  // counted while walking
  std::uint64_t counted = 0;  // from count()
};

struct WalkResult {
  std::vector<TreeSummary> trees;
  std::vector<std::string> findings;  // integrity-check texts
};

EngineResult<std::vector<SchemaEntry>> read_schema(const std::shared_ptr<Pager>& pager);
EngineResult<WalkResult> walk_database(const std::shared_ptr<Pager>& pager);

}  // namespace quorl::core::testing
