// The schema loader: turns the rows of "SELECT * FROM sqlite_schema" (type, name, tbl_name, rootpage,
// sql) into the objects of a Schema. Tables, views and triggers are added in row order; indexes with SQL
// after all rows, then the automatic indexes. Runs on the caller's thread; takes no lock.
#pragma once

#include <string>
#include <vector>

#include "sql/core/schema/row_source.hpp"
#include "sql/core/schema/schema.hpp"

namespace quorl::core {

// Loads every row of `statement` into `schema` (a null statement succeeds at once). A view or trigger
// whose text fails, and an index whose CREATE INDEX text cannot be used (an expression or COLLATE term),
// are skipped with a warning and the load goes on; their warnings are appended to `skipped` when given.
// Every other failure stops the load with its error; objects added before it stay in the schema.
// `registry` instantiates virtual tables (none: a virtual-table row is an ExtensionError).
EngineStatus load_schema_rows(RowSource* statement, Schema& schema, VirtualTableRegistry* registry,
                              std::vector<std::string>* skipped = nullptr);

}  // namespace quorl::core
