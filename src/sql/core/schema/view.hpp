// View: a stored SELECT with its name, its CREATE VIEW text and the column names it declares.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/column.hpp"

namespace quorl::core {

struct View {
  std::string name;  // normalised
  std::string sql;   // the CREATE VIEW text as stored
  SelectRef select;
  // The column names the view declares, as declared (quotes removed, letter case kept: lookups fold ASCII
  // case, listings show them as written); absent when it lists none.
  std::optional<std::vector<std::string>> explicit_column_names;
  std::vector<Column> columns;  // empty for a view loaded from sqlite_schema
};

}  // namespace quorl::core
