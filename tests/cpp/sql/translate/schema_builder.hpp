// Builds a Schema for planner and code-generation tests from CREATE statements, the way the schema loader
// reads them from the schema table, plus optional sqlite_stat1 rows.
#pragma once

#include <string>
#include <vector>

#include "sql/core/schema/schema.hpp"

namespace quorl::core::testing {

struct SchemaObject {
  std::string type;  // "table", "index", "view"
  std::string name;
  std::string tbl_name;
  std::string sql;  // empty for an automatic index (NULL sql)
};

// Loads the objects in order (root pages 2, 3, ...); fails the calling test on a load error.
Schema build_schema(const std::vector<SchemaObject>& objects);

inline SchemaObject table(std::string name, std::string sql) { return {"table", name, name, std::move(sql)}; }
inline SchemaObject index(std::string name, std::string table, std::string sql) {
  return {"index", std::move(name), std::move(table), std::move(sql)};
}
inline SchemaObject view(std::string name, std::string sql) { return {"view", name, name, std::move(sql)}; }

}  // namespace quorl::core::testing
