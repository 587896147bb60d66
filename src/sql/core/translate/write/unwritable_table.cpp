/*
 * Checks a table before a write, first for skipped schema objects and then for generated columns,
 * and returns a parse error for the first obstacle met.
 */
#include "sql/core/translate/write/unwritable_table.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

EngineStatus refuse_unwritable_table(const Schema& schema, const Table& table) {
  const std::string table_name(table.name());
  const std::shared_ptr<BTreeTable> btree = table.btree_table();
  // Only a b-tree table can be looked up by the object itself; any other is looked up by name, and
  // the column check below passes it by.
  const auto& skipped = btree ? schema.skipped_objects_of(*btree) : schema.skipped_objects(table_name);
  if (!skipped.empty()) {
    return Err{EngineError::parse("cannot modify " + table_name + ": its " + skipped.front() +
                                  " could not be loaded from the schema")};
  }
  if (btree) {
    for (const Column& column : btree->columns) {
      if (column.is_generated) {
        return Err{EngineError::parse("cannot modify " + table_name + ": generated column " + column.name.value_or("") +
                                      " is not supported")};
      }
    }
  }
  return Unit{};
}

}  // namespace quorl::core
