// The schema loader: turns the rows of "SELECT * FROM sqlite_schema" (type, name, tbl_name, rootpage,
// sql) into the objects of a Schema. Tables, views and triggers are added in row order; indexes with SQL
// after all rows, then the automatic indexes. Runs on the caller's thread; takes no lock.
#pragma once

#include <string>
#include <vector>

#include "sql/core/schema/row_source.hpp"
#include "sql/core/schema/schema.hpp"

namespace quorl::core {

// What a load passed over: texts of the objects skipped with a warning, and the ExtensionErrors of
// virtual tables that could not be instantiated (an unregistered module, a module of the other kind, a
// failing create).
struct SchemaLoadNotes {
  std::vector<std::string> skipped;
  std::vector<EngineError> module_errors;
};

// Loads every row of `statement` into `schema` (a null statement succeeds at once). A view or trigger
// whose text fails, and an index whose CREATE INDEX text cannot be used (an expression or COLLATE term),
// are skipped with a warning and the load goes on; so is a virtual table whose module fails with an
// ExtensionError (none registered, the other kind, a failing create), its error kept in the notes.
// `registry` instantiates virtual tables (none: every virtual-table row is skipped that way).
// Every other failure of a row (a column of the wrong type, a CREATE TABLE text that cannot be used, an
// index of no table) stops the load with Corrupt "malformed database schema (<the row's name>): <why>";
// a failure to step the statement stops it with that error. Objects added before it stay in the schema.
EngineStatus load_schema_rows(RowSource* statement, Schema& schema, VirtualTableRegistry* registry,
                              SchemaLoadNotes* notes = nullptr);

}  // namespace quorl::core
